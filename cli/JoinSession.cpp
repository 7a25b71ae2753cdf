#include "JoinSession.h"

#include <signal.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ClockText.h"
#include "Diagnostics.h"
#include "EntryLengths.h"
#include "ExitStatus.h"
#include "JoinPreflight.h"
#include "OpenedInput.h"
#include "UsageError.h"
#include "WmaFormatChoice.h"

namespace trackfuse::cli {

namespace {

// Format codes of uncompressed samples, as Info_FormatTag gives them.
constexpr int32_t kWaveFormatPcm = 0x0001;
constexpr int32_t kWaveFormatExtensible = 0xFFFE;

} // namespace

JoinSession::JoinSession(const JoinRequest& request, const InterruptFlag& interrupt,
                         bool bShowProgress)
    : request_(request), interrupt_(interrupt),
      progress_(static_cast<int32_t>(request.entries.size())), line_(bShowProgress, progress_),
      events_(loop_, progress_, line_) {}

int JoinSession::Run() {
  join_ = CreateAudioJoin();
  join_->SetHost(&loop_, &events_);
  events_.ExplainWith(join_.get());
  if (join_->Init() != 0) return kExitFailed; // the Error event has said why
  JoinPreflight preflight(*join_, events_);
  preflight.CheckStarts(request_);
  preflight.CheckRate(request_);
  try {
    preflight.CheckDestination(request_);
  } catch (const ComponentError& e) {
    ReportComponentError(e.Number(), e.what());
    return kExitFailed;
  }
  if (request_.eTarget == JOIN_TO_ACM) {
    WAV_Properties source;
    TakeFormatOfFirstInput(source);
    if (!preflight.AcmPairMatches(request_, source)) return kExitFailed;
  }
  Configure();
  if (line_.Enabled()) progress_.SetLengths(EntryLengths::Measure(*join_, events_, request_));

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
  if (events_.WasAborted() && !request_.bQuiet) ReportKeptOutput();
  join_->DeInit();
  return ExitStatus();
}

void JoinSession::Configure() {
  for (const JoinEntry& entry : request_.entries)
    join_->AudioFilesAdd(entry.sPath, entry.lFromSecs, entry.lLenSecs);
  const JoinTags& tags = request_.tags;
  join_->Tag_Title(tags.sTitle);
  join_->Tag_Artist(tags.sArtist);
  join_->Tag_Album(tags.sAlbum);
  join_->Tag_SongYear(tags.sYear);
  join_->Tag_Genre(tags.sGenre);
  join_->Tag_Comment(tags.sComment);
  join_->Tag_TrackNumber(tags.sTrack);
  join_->Destination(request_.sDestination);
  join_->JoinTo(request_.eTarget);
  // A window is what the user asked for to the frame, not to the block.
  join_->ExactWindows(VB_TRUE);
  if (request_.eTarget == JOIN_TO_WAV) ConfigureWav();
  if (request_.eTarget == JOIN_TO_ACM) ConfigureAcm();
  if (request_.eTarget == JOIN_TO_MP3) ConfigureMp3();
  if (request_.eTarget == JOIN_TO_OGG) ConfigureOgg();
  if (request_.eTarget == JOIN_TO_WMA) ConfigureWma();
  if (request_.eTarget == JOIN_TO_APE) join_->SetAPE(request_.lApeLevel);
}

void JoinSession::ConfigureMp3() {
  // Without options the encoder keeps its own defaults.
  if (request_.mp3.Any()) join_->SetMP3Exact(request_.mp3.Properties());
}

void JoinSession::ConfigureOgg() {
  constexpr int32_t kDefaultQuality = 4, kDefaultKbps = 128;
  if (request_.lOggBitrate)
    join_->SetOGGVals(Bitrate_Mode, *request_.lOggBitrate, kDefaultQuality);
  else if (request_.lOggQuality)
    join_->SetOGGVals(Quality_Mode, kDefaultKbps, *request_.lOggQuality);
}

void JoinSession::ConfigureWma() {
  const int32_t lCodec = request_.lWmaCodec.value_or(0);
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
  if (request_.lWmaFormat) {
    lFormat = *request_.lWmaFormat;
    if (lFormat >= static_cast<int32_t>(formats.size()))
      throw UsageError("--wma-format " + std::to_string(lFormat) + " is out of range (0.." +
                       std::to_string(static_cast<int32_t>(formats.size()) - 1) + ") for codec " +
                       std::to_string(lCodec) + "; see 'trackfuse codecs wma'");
  } else {
    WAV_Properties source;
    TakeFormatOfFirstInput(source);
    lFormat = std::max(DefaultWmaFormat(formats, source.lSampleRate, source.nChannels), 0);
  }
  if (!IsTrue(join_->SetWMAVals(lCodec, lFormat)))
    throw UsageError("codec " + std::to_string(lCodec) + " has no format " +
                     std::to_string(lFormat) + "; see 'trackfuse codecs wma'");
}

void JoinSession::ConfigureAcm() {
  // The header switch reaches the encoder with SetACM; the format record
  // decides rate, channels and width.
  join_->WriteWAVHeader(VB_TRUE);
  join_->SetACM(request_.sAcmTag, request_.sAcmFormat);
}

void JoinSession::ConfigureWav() {
  // The header switch reaches the encoder only with the format call after it.
  join_->WriteWAVHeader(request_.bNoHeader ? VB_FALSE : VB_TRUE);
  WAV_Properties& format = wavFormat_;
  format.lSampleRate = request_.lSampleRate;
  format.nChannels = request_.nChannels;
  format.nBitsPerSample = request_.nBitsPerSample;
  if (!format.lSampleRate || !format.nChannels || !format.nBitsPerSample)
    TakeFormatOfFirstInput(format);
  join_->SetWAVVals(format.lSampleRate, format.nChannels, format.nBitsPerSample);
}

void JoinSession::TakeFormatOfFirstInput(WAV_Properties& format) {
  // A first input that does not open keeps the component's defaults (0).
  OpenedInput input(*join_, events_, request_.entries.front().sPath);
  if (!input.IsOpen()) return;
  if (!format.lSampleRate) format.lSampleRate = join_->Info_Samplerate();
  if (!format.nChannels) format.nChannels = join_->Info_Channels();
  // 8-bit PCM stays 8 bits, wider PCM becomes 16. Coded sources decode to
  // 16 bits whatever their records say (8 for A-law, 4 for ADPCM).
  if (!format.nBitsPerSample) {
    const int32_t lTag = join_->Info_FormatTag();
    const bool bPcm = lTag == kWaveFormatPcm || lTag == kWaveFormatExtensible;
    format.nBitsPerSample = bPcm && join_->Info_BitsPerSample() == 8 ? 8 : 16;
  }
}

void JoinSession::ReportKeptOutput() {
  const int iSignal = interrupt_.Signal();
  const char* szAbbrev = iSignal > 0 ? sigabbrev_np(iSignal) : nullptr;
  const std::string sSignal = szAbbrev ? std::string("SIG") + szAbbrev : "a signal";
  ReportFailure("stopped by " + sSignal + "; " + request_.sDestination + " keeps " +
                ClockText(KeptMilliseconds(), true) + " of audio");
}

int64_t JoinSession::KeptMilliseconds() {
  // Read back where the output is a file the component reads: exact to the
  // millisecond. Opening anything else (a FIFO, a device) could block.
  struct stat st {};
  if (stat(request_.sDestination.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    if (request_.bNoHeader) return RawWavMilliseconds(st.st_size);
    OpenedInput output(*join_, events_, request_.sDestination);
    if (output.IsOpen()) return join_->Info_Duration();
  }
  // Else what the progress events said, to the percent of the last entry.
  if (!progress_.HasLengths())
    progress_.SetLengths(EntryLengths::Measure(*join_, events_, request_));
  return progress_.DoneMs();
}

int64_t JoinSession::RawWavMilliseconds(int64_t cbFile) const {
  const int64_t cbPerSecond =
      int64_t{wavFormat_.lSampleRate} * wavFormat_.nChannels * (wavFormat_.nBitsPerSample / 8);
  return cbPerSecond > 0 ? cbFile * 1000 / cbPerSecond : 0;
}

int JoinSession::ExitStatus() const {
  if (events_.WasAborted()) return ExitStatusForSignal(interrupt_.Signal());
  if (events_.WasDone() && events_.ErrorCount() == 0) return kExitOk;
  if (!events_.WasDone() && events_.ErrorCount() == 0)
    ReportFailure("the join ended without reporting a result");
  return kExitFailed;
}

} // namespace trackfuse::cli
