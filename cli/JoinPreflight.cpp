/*
 * Holds a parsed request against what its inputs turned out to be, ahead of the join itself. The
 * checks share no results with each other: each takes the request, the survey or both. A choice
 * that cannot work throws UsageError, one that works differently from what was asked only warns,
 * and inputs that do not open are reported and returned as false.
 */
#include "JoinPreflight.h"

#include <algorithm>
#include <cstdio>

#include "AcmCatalogueQuery.h"
#include "Diagnostics.h"
#include "TargetTable.h"
#include "TimeArgument.h"
#include "UsageError.h"
#include "trackfuse/Destination.h"
#include "trackfuse/JoinErrors.h"

namespace trackfuse::cli {

namespace {

std::string Seconds(int32_t ms) {
  // Even the longest value, "-2147483.648 s", takes 14 characters.
  char sz[32];
  std::snprintf(sz, sizeof sz, "%.3f s", ms / 1000.0);
  return sz;
}

std::string StartPastTheEnd(const JoinEntry& entry, int32_t msDuration) {
  return "--start " + FormatTimeMs(entry.msFrom) + " is at or past the end of '" + entry.sPath +
         "', which lasts " + Seconds(msDuration);
}

// Indexes count from 0 and messages from 1, so index 2 reads "input 3".
std::string InputNamed(size_t iInput) {
  return iInput == 0 ? "the first input" : "input " + std::to_string(iInput + 1);
}

std::string RateLimits(const TargetLimits& limits) {
  return std::to_string(limits.lMinRate) + ".." + std::to_string(limits.lMaxRate) + " Hz";
}

std::string ChannelLimits(const TargetLimits& limits) {
  return limits.nMaxChannels == 2 ? "1 or 2" : "1.." + std::to_string(limits.nMaxChannels);
}

// The suggested command repeats the filter's own numbers, so that the user's listing is narrowed
// by the same rate, channels and bits as the failed search.
std::string NoAcmMatch(const JoinRequest& request, const AcmListFilter& filter,
                       const std::vector<AcmTagListing>& listing) {
  return "no ACM format matches tag '" + request.AcmTag() + "' and format '" + request.AcmFormat() +
         "' for the first input (" + filter.Describe() +
         "); tags: " + AcmCatalogueQuery::TagNames(listing) + ". 'trackfuse codecs acm --rate " +
         std::to_string(filter.lSampleRate) + " --channels " + std::to_string(filter.lChannels) +
         " --bits " + std::to_string(filter.lBitsPerSample) + "' lists their formats";
}

} // namespace

bool JoinPreflight::ReportInputsThatDoNotOpen(const std::vector<SurveyedInput>& inputs) {
  bool bAllOpen = true;
  for (const SurveyedInput& input : inputs) {
    if (input.bOpen) continue;
    // The loop goes on after a failure, so one run names every input that does not open.
    bAllOpen = false;
    ReportComponentError(kErrCantOpenSource.lNumber, kErrCantOpenSource.sText,
                         {input.sPath, input.sProblem});
  }
  return bAllOpen;
}

// The two lists run in parallel: inputs[i] must describe request.entries[i], and inputs may not be
// the shorter one.
void JoinPreflight::CheckWindows(const JoinRequest& request,
                                 const std::vector<SurveyedInput>& inputs) {
  for (size_t i = 0; i < request.entries.size(); ++i) {
    const JoinEntry& entry = request.entries[i];
    const SurveyedInput& input = inputs[i];
    // An input that did not open has no known length to measure a window against.
    if (!input.bOpen) continue;
    // For an input of 3000 ms a start of 2999 passes and 3000 is refused. A start of 0 passes
    // whatever the length, so an empty input is not refused here.
    if (entry.msFrom > 0 && entry.msFrom >= input.msDuration)
      throw UsageError(StartPastTheEnd(entry, input.msDuration));
    // Added in 64 bits because two large int32_t values could overflow. From 2000 ms with a length
    // of 1500 the end is 3500, which past an input of 3000 ms only earns a warning.
    if (entry.msLen > 0 && int64_t{entry.msFrom} + entry.msLen > input.msDuration)
      ReportWarning("--length " + FormatTimeMs(entry.msLen) + " from " +
                    FormatTimeMs(entry.msFrom) + " runs past the end of '" + entry.sPath +
                    "', which lasts " + Seconds(input.msDuration) + "; it is joined to its end");
  }
}

void JoinPreflight::CheckFormat(const JoinRequest& request,
                                const std::vector<SurveyedInput>& inputs) {
  const TargetLimits limits = TargetTable::LimitsOf(request.eTarget);
  const std::string sTarget = TargetTable::NameOf(request.eTarget);
  if (request.nChannels && request.nChannels > limits.nMaxChannels)
    throw UsageError("--channels " + std::to_string(request.nChannels) + " is more than " +
                     sTarget + " takes (" + ChannelLimits(limits) + ")");
  // Without --rate there is nothing to hold against the target or the inputs.
  if (!request.lSampleRate) return;
  if (request.lSampleRate < limits.lMinRate || request.lSampleRate > limits.lMaxRate)
    throw UsageError("--rate " + std::to_string(request.lSampleRate) + " is outside what " +
                     sTarget + " takes (" + RateLimits(limits) + ")");
  // Every input is converted to the join's rate, not only the first.
  for (size_t i = 0; i < inputs.size(); ++i) {
    const int64_t lInputRate = inputs[i].lSampleRate;
    if (!inputs[i].bOpen || lInputRate <= 0) continue;
    // Rounded up, so the lowest rate stays within the ratio. At the 1024 the help names, 44100 Hz
    // gives 45123 / 1024 = 44; 43 Hz would already be a step of more than 1025.
    const int64_t lLowest = (lInputRate + kMaxResampleRatio - 1) / kMaxResampleRatio;
    // The 64-bit product cannot overflow for a very high input rate before it is capped.
    const int64_t lHighest = std::min<int64_t>(lInputRate * kMaxResampleRatio, kMaxWavSampleRate);
    if (request.lSampleRate >= lLowest && request.lSampleRate <= lHighest) continue;
    throw UsageError("--rate " + std::to_string(request.lSampleRate) + " is out of reach of " +
                     InputNamed(i) + "'s " + std::to_string(lInputRate) + " Hz (" +
                     std::to_string(lLowest) + ".." + std::to_string(lHighest) +
                     "): " + inputs[i].sPath);
  }
}

void JoinPreflight::CheckDestination(const JoinRequest& request) {
  std::vector<std::string> inputs;
  for (const JoinEntry& entry : request.entries)
    inputs.push_back(entry.sPath);
  CheckDestinationIsNoSource(request.sDestination, inputs);
}

// False means that no listing could be had; a listing without a match throws instead, and several
// matches still count as success.
bool JoinPreflight::AcmPairMatches(const JoinRequest& request, const WAV_Properties& format) {
  // The lookup searches what this filter admits: the formats the first
  // input converts to.
  AcmListFilter filter;
  // A property of 0 is unknown and leaves the filter's own default in place.
  if (format.lSampleRate) filter.lSampleRate = format.lSampleRate;
  if (format.nChannels) filter.lChannels = format.nChannels;
  if (format.nBitsPerSample) filter.lBitsPerSample = format.nBitsPerSample;
  filter.eMode = ACM_CONVERT;
  AcmCatalogueQuery query(join_, events_);
  const std::optional<std::vector<AcmTagListing>> listing = query.List(filter);
  if (!listing) return false;
  const std::vector<std::string> matches =
      AcmCatalogueQuery::Matches(*listing, request.AcmTag(), request.AcmFormat());
  // Past this line matches has at least one element, which matches.back() below relies on.
  if (matches.empty()) throw UsageError(NoAcmMatch(request, filter, *listing));
  // Names are matched by what they contain: "8.000 kHz" is in "48.000 kHz" too.
  if (matches.size() > 1)
    ReportWarning("tag '" + request.AcmTag() + "' and format '" + request.AcmFormat() + "' match " +
                  std::to_string(matches.size()) +
                  " formats; the last one listed is written: " + matches.back());
  return true;
}

} // namespace trackfuse::cli
