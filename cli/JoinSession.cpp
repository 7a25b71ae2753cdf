#include "JoinSession.h"

#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "ClockText.h"
#include "Diagnostics.h"
#include "EntryLengths.h"
#include "ExitStatus.h"
#include "JoinPreflight.h"
#include "OpenedInput.h"
#include "SignalIgnored.h"
#include "UsageError.h"
#include "VerboseReport.h"
#include "WmaFormatChoice.h"

namespace trackfuse::cli {

namespace {

// Format codes of uncompressed samples, as Info_FormatTag gives them.
constexpr int32_t kWaveFormatPcm = 0x0001;
constexpr int32_t kWaveFormatExtensible = 0xFFFE;

} // namespace

JoinSession::JoinSession(const JoinRequest& request, const InterruptFlag& interrupt,
                         bool bShowProgress)
    : request_(request), interrupt_(interrupt), joined_(request), line_(bShowProgress, progress_),
      events_(loop_, progress_, line_) {}

int JoinSession::Run() {
  join_ = CreateAudioJoin();
  join_->SetHost(&loop_, &events_);
  events_.ExplainWith(join_.get());
  if (join_->Init() != 0) return kExitFailed; // the Error event has said why
  JoinPreflight preflight(*join_, events_);
  try {
    preflight.CheckDestination(joined_);
  } catch (const ComponentError& e) {
    ReportComponentError(e.Number(), e.what());
    return kExitFailed;
  }
  if (!SurveyInputs()) return kExitFailed;
  JoinPreflight::CheckWindows(joined_, inputs_);
  JoinPreflight::CheckFormat(joined_, inputs_);
  if (joined_.eTarget == JOIN_TO_ACM && !preflight.AcmPairMatches(joined_, FormatOfFirstInput()))
    return kExitFailed;
  Configure();
  progress_.SetLengths(EntryLengths::Of(joined_.entries, inputs_));
  if (joined_.bVerbose) VerboseReport(*join_, joined_, inputs_).Print();
  return RunJoin();
}

bool JoinSession::SurveyInputs() {
  inputs_ = InputSurvey::Take(*join_, events_, request_.entries);
  if (JoinPreflight::ReportInputsThatDoNotOpen(inputs_)) return true;
  if (!request_.bKeepGoing) return false;
  bLeftOut_ = true;
  joined_.entries.clear();
  std::vector<SurveyedInput> opened;
  for (size_t i = 0; i < inputs_.size(); ++i) {
    if (!inputs_[i].bOpen) continue;
    joined_.entries.push_back(request_.entries[i]);
    opened.push_back(inputs_[i]);
  }
  inputs_ = std::move(opened);
  return !inputs_.empty();
}

int JoinSession::RunJoin() {
  // A reader that goes away is a failed write (error 9), not a silent death.
  std::optional<SignalIgnored> sigpipe;
  if (joined_.bToStdout) sigpipe.emplace(SIGPIPE);
  // The signal handler only sets a flag; the join sees it at its next yield.
  loop_.SetIdleHook([this] {
    if (!interrupt_.Raised()) return;
    progress_.Freeze();
    join_->Cancel();
  });
  join_->JoinAudioFiles();
  // Returns on Done or Aborted, or once a failed join has nothing left to run.
  loop_.Run();
  loop_.SetIdleHook([] {});
  line_.Clear();
  if (events_.WasAborted() && !joined_.bQuiet) ReportKeptOutput();
  join_->DeInit();
  return ExitStatus();
}

void JoinSession::Configure() {
  for (const JoinEntry& entry : joined_.entries)
    join_->AudioFilesAddMs(entry.sPath, entry.msFrom, entry.msLen);
  // One input converts or cuts it.
  join_->SingleEntryJoins(VB_TRUE);
  const JoinTags& tags = joined_.tags;
  join_->Tag_Title(tags.sTitle);
  join_->Tag_Artist(tags.sArtist);
  join_->Tag_Album(tags.sAlbum);
  join_->Tag_SongYear(tags.sYear);
  join_->Tag_Genre(tags.sGenre);
  join_->Tag_Comment(tags.sComment);
  join_->Tag_TrackNumber(tags.sTrack);
  join_->Destination(joined_.sDestination);
  join_->JoinTo(joined_.eTarget);
  // A window is what the user asked for to the frame, not to the block.
  join_->ExactWindows(VB_TRUE);
  // 0 leaves each to the first input.
  join_->JoinFormat(joined_.lSampleRate, joined_.nChannels);
  if (joined_.eTarget == JOIN_TO_WAV) ConfigureWav();
  if (joined_.eTarget == JOIN_TO_ACM) ConfigureAcm();
  if (joined_.eTarget == JOIN_TO_MP3) ConfigureMp3();
  if (joined_.eTarget == JOIN_TO_OGG) ConfigureOgg();
  if (joined_.eTarget == JOIN_TO_WMA) ConfigureWma();
  if (joined_.eTarget == JOIN_TO_APE) join_->SetAPE(joined_.lApeLevel);
  if (joined_.eTarget == JOIN_TO_FLAC) join_->SetFLAC(joined_.lFlacLevel);
  if (joined_.eTarget == JOIN_TO_OPUS)
    join_->SetOpus(joined_.lOpusBitrate, joined_.lOpusMode, joined_.lOpusComplexity,
                   joined_.lOpusApplication);
}

void JoinSession::ConfigureMp3() {
  // Always: without options the command line's defaults are lame's, not the component's.
  join_->SetMP3Exact(joined_.mp3.Properties());
}

void JoinSession::ConfigureOgg() {
  constexpr int32_t kDefaultQuality = 4;
  if (joined_.lOggBitrate)
    join_->SetOGGVals(Bitrate_Mode, *joined_.lOggBitrate, kDefaultQuality);
  else if (joined_.fOggQuality)
    join_->SetOGGQuality(*joined_.fOggQuality);
}

void JoinSession::ConfigureWma() {
  const int32_t lCodec = joined_.lWmaCodec.value_or(0);
  const int32_t cCodecs = join_->WMACodecsX();
  if (cCodecs == 0) {
    // Not the command line's fault: the join reports that it cannot start.
    ReportWarning("no WMA codec is available in this installation");
    return;
  }
  if (lCodec >= cCodecs)
    throw UsageError("--wma-codec " + std::to_string(lCodec) + " is out of range (0.." +
                     std::to_string(cCodecs - 1) + "); see 'trackfuse codecs wma'");
  const std::vector<std::string> formats = join_->WMACodecFormats(lCodec);
  int32_t lFormat = 0;
  if (joined_.lWmaFormat) {
    lFormat = *joined_.lWmaFormat;
    if (lFormat >= static_cast<int32_t>(formats.size()))
      throw UsageError("--wma-format " + std::to_string(lFormat) + " is out of range (0.." +
                       std::to_string(static_cast<int32_t>(formats.size()) - 1) + ") for codec " +
                       std::to_string(lCodec) + "; see 'trackfuse codecs wma'");
  } else {
    const WAV_Properties format = FormatOfFirstInput();
    lFormat = std::max(DefaultWmaFormat(formats, format.lSampleRate, format.nChannels), 0);
  }
  if (!IsTrue(join_->SetWMAVals(lCodec, lFormat)))
    throw UsageError("codec " + std::to_string(lCodec) + " has no format " +
                     std::to_string(lFormat) + "; see 'trackfuse codecs wma'");
}

void JoinSession::ConfigureAcm() {
  // The header switch reaches the encoder with SetACM; the format record
  // decides rate, channels and width.
  join_->WriteWAVHeader(VB_TRUE);
  join_->SetACM(joined_.sAcmTag, joined_.sAcmFormat);
}

void JoinSession::ConfigureWav() {
  // The header switch reaches the encoder only with the format call after it.
  join_->WriteWAVHeader(joined_.bNoHeader ? VB_FALSE : VB_TRUE);
  const WAV_Properties format = FormatOfFirstInput();
  join_->SetWAVVals(format.lSampleRate, format.nChannels, format.nBitsPerSample);
}

WAV_Properties JoinSession::FormatOfFirstInput() const {
  WAV_Properties format;
  format.lSampleRate = joined_.lSampleRate;
  format.nChannels = joined_.nChannels;
  format.nBitsPerSample = joined_.nBitsPerSample;
  const SurveyedInput& first = inputs_.front();
  if (!format.lSampleRate) format.lSampleRate = first.lSampleRate;
  if (!format.nChannels) format.nChannels = first.nChannels;
  // 8-bit PCM stays 8 bits, wider PCM becomes 16. Coded sources decode to
  // 16 bits whatever their records say (8 for A-law, 4 for ADPCM).
  if (!format.nBitsPerSample) {
    const bool bPcm =
        first.lFormatTag == kWaveFormatPcm || first.lFormatTag == kWaveFormatExtensible;
    format.nBitsPerSample = bPcm && first.nBitsPerSample == 8 ? 8 : 16;
  }
  return format;
}

void JoinSession::ReportKeptOutput() {
  const int iSignal = interrupt_.Signal();
  const char* szAbbrev = iSignal > 0 ? sigabbrev_np(iSignal) : nullptr;
  const std::string sSignal = szAbbrev ? std::string("SIG") + szAbbrev : "a signal";
  const std::string sOutput = joined_.bToStdout ? "standard output" : joined_.sDestination;
  ReportFailure("stopped by " + sSignal + "; " + sOutput + " keeps " +
                ClockText(KeptMilliseconds(), true) + " of audio");
}

int64_t JoinSession::KeptMilliseconds() {
  // Read back where the output is a file the component reads: exact to the
  // millisecond. Opening anything else (a pipe, a device) could block.
  struct stat st {};
  if (!joined_.bToStdout && stat(joined_.sDestination.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    if (joined_.bNoHeader) return RawWavMilliseconds(st.st_size);
    OpenedInput output(*join_, events_, joined_.sDestination);
    if (output.IsOpen()) return join_->Info_Duration();
  }
  // Else what the progress events said, to the percent of the last entry.
  return progress_.DoneMs();
}

int64_t JoinSession::RawWavMilliseconds(int64_t cbFile) const {
  const WAV_Properties format = FormatOfFirstInput();
  const int64_t cbPerSecond =
      int64_t{format.lSampleRate} * format.nChannels * (format.nBitsPerSample / 8);
  return cbPerSecond > 0 ? cbFile * 1000 / cbPerSecond : 0;
}

int JoinSession::ExitStatus() const {
  if (events_.WasAborted()) return ExitStatusForSignal(interrupt_.Signal());
  if (events_.WasDone() && events_.ErrorCount() == 0 && !bLeftOut_) return kExitOk;
  if (!events_.WasDone() && events_.ErrorCount() == 0)
    ReportFailure("the join ended without reporting a result");
  return kExitFailed;
}

} // namespace trackfuse::cli
