#include "JoinPreflight.h"

#include <algorithm>
#include <cstdio>

#include "AcmCatalogueQuery.h"
#include "Diagnostics.h"
#include "OpenedInput.h"
#include "UsageError.h"
#include "trackfuse/Destination.h"

namespace trackfuse::cli {

namespace {

std::string StartPastTheEnd(const JoinEntry& entry, int32_t msDuration) {
  char szDuration[32];
  std::snprintf(szDuration, sizeof szDuration, "%.3f", msDuration / 1000.0);
  return "--start " + std::to_string(entry.lFromSecs) + " is at or past the end of '" +
         entry.sPath + "', which lasts " + szDuration + " s";
}

std::string NoAcmMatch(const JoinRequest& request, const AcmListFilter& filter,
                       const std::vector<AcmTagListing>& listing) {
  return "no ACM format matches tag '" + request.AcmTag() + "' and format '" + request.AcmFormat() +
         "' for the first input (" + filter.Describe() +
         "); tags: " + AcmCatalogueQuery::TagNames(listing) + ". 'trackfuse codecs acm --rate " +
         std::to_string(filter.lSampleRate) + " --channels " + std::to_string(filter.lChannels) +
         " --bits " + std::to_string(filter.lBitsPerSample) + "' lists their formats";
}

} // namespace

void JoinPreflight::CheckStarts(const JoinRequest& request) {
  for (const JoinEntry& entry : request.entries) {
    if (entry.lFromSecs <= 0) continue;
    OpenedInput input(join_, events_, entry.sPath);
    if (!input.IsOpen()) continue;
    const int32_t msDuration = join_.Info_Duration();
    if (entry.lFromSecs >= msDuration / 1000.0)
      throw UsageError(StartPastTheEnd(entry, msDuration));
  }
}

void JoinPreflight::CheckRate(const JoinRequest& request) {
  if (request.eTarget != JOIN_TO_WAV || !request.lSampleRate) return;
  OpenedInput input(join_, events_, request.entries.front().sPath);
  if (!input.IsOpen()) return;
  const int64_t lInputRate = join_.Info_Samplerate();
  if (lInputRate <= 0) return;
  const int64_t lLowest = (lInputRate + kMaxResampleRatio - 1) / kMaxResampleRatio;
  const int64_t lHighest = std::min<int64_t>(lInputRate * kMaxResampleRatio, kMaxWavSampleRate);
  if (request.lSampleRate >= lLowest && request.lSampleRate <= lHighest) return;
  throw UsageError("--rate " + std::to_string(request.lSampleRate) + " is out of reach of the " +
                   "first input's " + std::to_string(lInputRate) + " Hz (" +
                   std::to_string(lLowest) + ".." + std::to_string(lHighest) + ")");
}

void JoinPreflight::CheckDestination(const JoinRequest& request) {
  std::vector<std::string> inputs;
  for (const JoinEntry& entry : request.entries)
    inputs.push_back(entry.sPath);
  CheckDestinationIsNoSource(request.sDestination, inputs);
}

bool JoinPreflight::AcmPairMatches(const JoinRequest& request, const WAV_Properties& format) {
  // The lookup searches what this filter admits: the formats the first
  // input converts to.
  AcmListFilter filter;
  if (format.lSampleRate) filter.lSampleRate = format.lSampleRate;
  if (format.nChannels) filter.lChannels = format.nChannels;
  if (format.nBitsPerSample) filter.lBitsPerSample = format.nBitsPerSample;
  filter.eMode = ACM_CONVERT;
  AcmCatalogueQuery query(join_, events_);
  const std::optional<std::vector<AcmTagListing>> listing = query.List(filter);
  if (!listing) return false;
  const std::vector<std::string> matches =
      AcmCatalogueQuery::Matches(*listing, request.AcmTag(), request.AcmFormat());
  if (matches.empty()) throw UsageError(NoAcmMatch(request, filter, *listing));
  // Names are matched by what they contain: "8.000 kHz" is in "48.000 kHz" too.
  if (matches.size() > 1)
    ReportWarning("tag '" + request.AcmTag() + "' and format '" + request.AcmFormat() + "' match " +
                  std::to_string(matches.size()) +
                  " formats; the last one listed is written: " + matches.back());
  return true;
}

} // namespace trackfuse::cli
