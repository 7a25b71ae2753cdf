/*
 * Runs the `codecs` command, which prints either the ACM format tags or the WMA codecs, each with
 * its formats. RunCodecsCommand has the arguments checked into a CodecsRequest and passes control
 * to ListAcm or ListWma. Each of these creates its own component, connects it to a run loop and an
 * event reporter, and only then queries it. Usage errors are caught around the parsing and
 * component errors around the listing, so each kind gets its own exit status.
 */
#include "CodecsCommand.h"

#include <cstdio>
#include <optional>
#include <string>

#include "AcmCatalogueQuery.h"
#include "Diagnostics.h"
#include "ExitStatus.h"
#include "NumberArgument.h"
#include "OptionParser.h"
#include "ReportingEvents.h"
#include "UsageError.h"
#include "trackfuse/Component.h"
#include "trackfuse/RunLoop.h"

namespace trackfuse::cli {

namespace {

// ParseArguments switches on these as the numbers the parser reports, so the enum and
// CodecsOptionSpecs have to change together.
enum CodecsOption { kRate, kChannels, kBits, kFilter, kInfo, kHelp };

// The lists `codecs` shows; the first operand names one.
constexpr const char* kListKinds = "acm|wma";

OptionParser MakeParser() { return OptionParser(CodecsOptionSpecs()); }

std::string Help() {
  return std::string("Usage: trackfuse codecs ") + kCodecsSynopsis +
         "\nList the ACM format tags and, indented under each, its formats, as\n"
         "--acm-tag and --acm-format of 'trackfuse join' name them. The default\n"
         "filter lists the formats a 44100 Hz, 2-channel, 16-bit source converts to.\n"
         "With wma, list the WMA codecs and, under each, its formats, with the\n"
         "indices --wma-codec and --wma-format of 'trackfuse join' take.\n\n"
         "Options:\n" +
         MakeParser().Help() + "\nExit status: 0 listed, 1 the list could not be made, 2 bad " +
         "command line.\n";
}

struct CodecsRequest {
  std::string sKind;
  // Kept because options may come before the list kind: in `codecs --rate 8000 wma`, it is not yet
  // known at --rate that the option does not apply.
  std::string sAcmOnlyOption; // the first option given that only acm takes
  AcmListFilter filter;
  std::optional<std::string> sInfoTag;
  bool bHelp = false;
};

int32_t ParseBits(const std::string& sValue) {
  const int32_t nBits = ParseNumberArgument("--bits", sValue, 8, 32);
  // The range check alone would let 12 through; 12 % 8 is 4, so it is refused here.
  if (nBits % 8 != 0) throw UsageError("--bits must be 8, 16, 24 or 32, not " + sValue);
  return nBits;
}

CodecsRequest ParseArguments(int argc, char** argv) {
  CodecsRequest request;
  // Kept apart from sKind so that an empty operand still counts as given: it is then reported as
  // an unknown list, not a missing one, and a second operand is refused.
  bool bKindGiven = false;
  for (const ParsedArg& arg : MakeParser().Parse(argc, argv)) {
    switch (arg.option) {
    case ParsedArg::kOperand:
      if (bKindGiven) throw UsageError("unexpected argument '" + arg.value + "'");
      request.sKind = arg.value;
      bKindGiven = true;
      break;
    case kRate:
      // Only the first such option is noted, so the message for wma names the one that came first
      // on the command line.
      if (request.sAcmOnlyOption.empty()) request.sAcmOnlyOption = "--rate";
      request.filter.lSampleRate = ParseNumberArgument("--rate", arg.value, 1, 1'000'000);
      break;
    case kChannels:
      if (request.sAcmOnlyOption.empty()) request.sAcmOnlyOption = "--channels";
      request.filter.lChannels = ParseNumberArgument("--channels", arg.value, 1, 16);
      break;
    case kBits:
      if (request.sAcmOnlyOption.empty()) request.sAcmOnlyOption = "--bits";
      request.filter.lBitsPerSample = ParseBits(arg.value);
      break;
    case kFilter:
      if (request.sAcmOnlyOption.empty()) request.sAcmOnlyOption = "--filter";
      // Anything else is refused here, so the choice below can take every value but "all" as
      // "convert".
      if (arg.value != "convert" && arg.value != "all")
        throw UsageError("unknown filter '" + arg.value + "' (convert|all)");
      request.filter.eMode = arg.value == "all" ? ACM_ALL : ACM_CONVERT;
      break;
    case kInfo:
      if (request.sAcmOnlyOption.empty()) request.sAcmOnlyOption = "--info";
      request.sInfoTag = arg.value;
      break;
    case kHelp:
      request.bHelp = true;
      break;
    }
  }
  // Help needs no list kind, so it returns before the checks; a bad option value has already
  // thrown.
  if (request.bHelp) return request;
  if (!bKindGiven) throw UsageError(std::string("missing list kind (") + kListKinds + ")");
  if (request.sKind != "acm" && request.sKind != "wma")
    throw UsageError("unknown list '" + request.sKind + "' (" + kListKinds + ")");
  // Can only be checked after the loop, when both the kind and all options are known.
  if (request.sKind == "wma" && !request.sAcmOnlyOption.empty())
    throw UsageError(request.sAcmOnlyOption + " applies to 'codecs acm' only");
  return request;
}

void PrintListing(const std::vector<AcmTagListing>& listing) {
  for (const AcmTagListing& tag : listing) {
    std::printf("%s\n", tag.sTag.c_str());
    for (const std::string& sFormat : tag.formats)
      std::printf("  %s\n", sFormat.c_str());
  }
}

int ListAcm(const CodecsRequest& request) {
  RunLoop loop;
  ReportingEvents events;
  AudioJoinPtr join = CreateAudioJoin(); // declared last: released before loop and events
  // The component is given the addresses of loop and events, so both have to outlive it.
  join->SetHost(&loop, &events);
  events.ExplainWith(join.get());
  AcmCatalogueQuery query(*join, events);
  const std::optional<std::vector<AcmTagListing>> listing = query.List(request.filter);
  // Nothing is printed here, as List has already had the Error event printed.
  if (!listing) return kExitFailed;
  if (request.sInfoTag) {
    // Info reads the catalogue that List built, so it cannot be moved ahead of the List call.
    const std::string sInfo = query.Info(*request.sInfoTag);
    if (sInfo.empty()) {
      // A tag that matches nothing is treated as a bad argument, hence kExitUsage; the message
      // names the tags that the current filter lists.
      ReportUsageError("codecs", "no ACM tag begins with '" + *request.sInfoTag +
                                     "'; tags: " + AcmCatalogueQuery::TagNames(*listing));
      return kExitUsage;
    }
    std::fputs(sInfo.c_str(), stdout);
    return kExitOk;
  }
  // An empty list is a valid answer for an unusual source format: it brings a warning, but the
  // exit status stays kExitOk.
  if (listing->empty()) ReportWarning("no ACM format converts from " + request.filter.Describe());
  PrintListing(*listing);
  return kExitOk;
}

int ListWma() {
  RunLoop loop;
  ReportingEvents events;
  AudioJoinPtr join = CreateAudioJoin(); // declared last: released before loop and events
  join->SetHost(&loop, &events);
  events.ExplainWith(join.get());
  // Init has to succeed before the WMA codecs are asked for.
  if (join->Init() != 0) return kExitFailed; // the Error event has said why
  const int32_t cCodecs = join->WMACodecsX();
  // Having no codec counts as a failure here, unlike an empty ACM list, which only brings a
  // warning.
  if (cCodecs == 0) {
    ReportFailure("no WMA codec is available in this installation");
    return kExitFailed;
  }
  // The numbers printed are the component's own indices, counted from 0, and the format numbers
  // start again at 0 under each codec. Sorting or filtering the output would break their use with
  // --wma-codec and --wma-format.
  for (int32_t c = 0; c < cCodecs; ++c) {
    std::printf("%d: %s\n", c, join->WMACodecXVal(c).c_str());
    const std::vector<std::string> formats = join->WMACodecFormats(c);
    for (size_t f = 0; f < formats.size(); ++f)
      std::printf("  %zu: %s\n", f, formats[f].c_str());
  }
  join->DeInit();
  return kExitOk;
}

} // namespace

std::vector<OptionSpec> CodecsOptionSpecs() {
  // In the order of CodecsOption.
  return {
      {"rate", 0, "HZ", "the source's sample rate (default: 44100)"},
      {"channels", 0, "N", "the source's channel count (default: 2)"},
      {"bits", 0, "B", "the source's bits per sample: 8, 16, 24 or 32 (default: 16)"},
      {"filter", 0, "convert|all",
       "convert: the formats the source converts to (default); all: every format"},
      {"info", 0, "TAG", "describe the driver of the first tag whose name begins with TAG"},
      {"help", 'h', nullptr, "show this help and exit"},
  };
}

int RunCodecsCommand(int argc, char** argv) {
  CodecsRequest request;
  try {
    request = ParseArguments(argc, argv);
  } catch (const UsageError& e) {
    ReportUsageError("codecs", e.what());
    return kExitUsage;
  }
  if (request.bHelp) {
    std::fputs(Help().c_str(), stdout);
    return kExitOk;
  }
  try {
    // ParseArguments has admitted only "acm" and "wma", so whatever is not wma is acm. A
    // ComponentError thrown while either list is made, from creating the component onwards, is
    // caught below.
    return request.sKind == "wma" ? ListWma() : ListAcm(request);
  } catch (const ComponentError& e) {
    ReportComponentError(e.Number(), e.what());
    return kExitFailed;
  }
}

} // namespace trackfuse::cli
