#include "Control/join/cAudioJoin.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <new>
#include <optional>
#include <utility>

#include "Control/cd/DecCDA.h"
#include "Control/decoders/DecAPE.h"
#include "Control/decoders/DecOGG.h"
#include "Control/decoders/DecSND.h"
#include "Control/decoders/DecWAV.h"
#include "Control/decoders/DecWMAMP3.h"
#include "Control/encoders/EncAPE.h"
#include "Control/encoders/EncFLAC.h"
#include "Control/encoders/EncMP3X.h"
#include "Control/encoders/EncOGG.h"
#include "Control/encoders/EncOPUS.h"
#include "Control/encoders/EncWAV.h"
#include "Control/encoders/EncWMA.h"
#include "Control/join/DestinationCheck.h"
#include "Control/join/OutputIdentity.h"
#include "Control/join/cExactWindow.h"
#include "Control/join/cWindowStart.h"
#include "Control/join/mdlACM.h"
#include "Control/stream/EncoderLimits.h"
#include "Control/stream/cEncoderRun.h"
#include "Control/stream/cPCM.h"
#include "Control/stream/cSilentSoundInf.h"
#include "Control/stream/mdlFunctions.h"
#include "platform/host/ComponentRuntime.h"
#include "trackfuse/Component.h"

namespace trackfuse {

namespace {

// These three texts go with exceptions thrown at the caller. The join texts further down mostly
// reach the host through the Error event instead.
constexpr const char* kTextSubscript = "Subscript out of range";
constexpr const char* kTextNoObject = "Object variable or With block variable not set";
constexpr const char* kTextJoinRunning = "Not allowed while a join is running";

// What SetACM takes for names left empty.
constexpr const char* kDefaultAcmTag = "PCM";
constexpr const char* kDefaultAcmFormat = "44.100 kHz, 16 Bit, Stereo";

// An entry that stops this much short of its header's length or more ended early.
constexpr int32_t kEarlyEndToleranceMs = 20;

// Clamped while still 64 bits wide: a window far past the read position
// gives percentages beyond 32 bits, which must not wrap.
int32_t ClampPercent(int64_t p) {
  // The result is never above 100 but may be negative. For example, -214748364700 comes back as
  // -2147483648 rather than as the low 32 bits of the number.
  return static_cast<int32_t>(std::clamp<int64_t>(p, std::numeric_limits<int32_t>::min(), 100));
}

// Whether the target needs the source converted to 16-bit samples: the lossy
// encoders take only those, whatever they are told, so an 8-bit first entry
// is widened before them; the APE encoder takes 8 and 16 bits, so wider
// sources come to it as 16.
bool TargetNeeds16Bit(eJoinTo eTarget, const cSoundInf& source) {
  if (eTarget == JOIN_TO_APE) return source.BitsPerSample() > 16;
  return eTarget == JOIN_TO_MP3 || eTarget == JOIN_TO_OGG || eTarget == JOIN_TO_WMA ||
         eTarget == JOIN_TO_OPUS;
}

// The widest samples the target takes from a first entry wider than 16
// bits: only FLAC keeps them, as 24 bits.
int16_t WidestBitsFor(eJoinTo eTarget) { return eTarget == JOIN_TO_FLAC ? 24 : 16; }

// What a host's handler threw during a join, carried past the join's own
// handlers to the host once the join is unwound.
struct HostCallFailed {
  std::exception_ptr thrown;
};

// A failure of the output: every later block would fail too, so the join
// ends at once (the encoder still closes the file).
class OutputFailure : public ComponentError {
public:
  OutputFailure(int32_t lNumber, const std::string& sText, ErrorDetail detail)
      : ComponentError(lNumber, sText), detail_(std::move(detail)) {}
  const ErrorDetail& Detail() const { return detail_; }

private:
  // Captured where the failure happened, because the handler in RunJoin closes the encoder before
  // it reports, and that may change the last file error.
  ErrorDetail detail_;
};

// The system's reason behind an encoder's fault, worded as the file layer
// words its own: "cannot write /x/y.mp3: No space left on device".
std::string FaultReason(const EncoderFault& fault, const char* sOperation,
                        const std::string& sPath) {
  return FileErrorText({sOperation, sPath, fault.iErrno});
}

// Whether a window's start lies in the file; one that does not is ignored.
bool StartsInFile(int64_t msFrom, int32_t msDuration) { return msFrom > 0 && msFrom < msDuration; }

// The join's length in ms as the entries' windows and durations give it.
int64_t EntryMilliseconds(int32_t msDuration, int64_t msFrom, int64_t msLen) {
  const int64_t msStart = StartsInFile(msFrom, msDuration) ? msFrom : 0;
  const int64_t msLeft = std::max<int64_t>(msDuration - msStart, 0);
  return msLen > 0 ? std::min(msLeft, msLen) : msLeft;
}

// An item's window as the 32-bit values a host reads; 64-bit only when
// given in seconds far out of any file's range.
int32_t ToItemValue(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// Whole seconds, rounded down.
int64_t FloorSeconds(int64_t ms) { return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000); }

IAudioJoin* CreateComponent() { return new cAudioJoin(); }
// The initializer is run for its side effect, which makes the class creatable by its identifier.
// The constructor mentions the variable so that it counts as used.
const bool g_registered = RegisterComponentClass(kAudioJoinIdentifier, CreateComponent);

} // namespace

// Whatever ends the join (its end, a fault, a host's handler that throws),
// the encoder is finished with what it was given, the converter released
// and the component idle again.
class cAudioJoin::JoinScope {
public:
  explicit JoinScope(cAudioJoin& join) : Join_(join) { Join_.Joining_ = true; }
  ~JoinScope() {
    FinishEncoder();
    Join_.Converter_.reset();
    Join_.Block_ = {};
    Join_.Encoder_ = nullptr;
    Join_.Joining_ = false;
  }
  JoinScope(const JoinScope&) = delete;
  JoinScope& operator=(const JoinScope&) = delete;

  // The encoder's Init succeeded: it holds the output until finished.
  void EncoderStarted() { EncoderRunning_ = true; }

  // The encoder's DeInit, once; 0 when it was not running.
  int32_t FinishEncoder() noexcept {
    if (!EncoderRunning_) return 0;
    EncoderRunning_ = false;
    try {
      return Join_.Encoder_->DeInit();
    } catch (...) {
      // An encoder reports by its codes; a library that throws all the
      // same must not take the unwinding with it.
      return cEncoderRun::kErrWriteFailed;
    }
  }

private:
  cAudioJoin& Join_;
  bool EncoderRunning_ = false;
};

cAudioJoin::cAudioJoin() : TimerTarget_(std::make_shared<cAudioJoin*>(this)) {
  (void)g_registered;
  ComponentObjectCreated();
}

cAudioJoin::~cAudioJoin() {
  if (CurrentSource_) CurrentSource_->CloseSource();
  ComponentObjectDestroyed();
}

void cAudioJoin::Release() {
  if (Joining_) {
    // Destroyed from a yield inside the join: stop it and go when it returns.
    ReleasePending_ = true;
    Events_ = nullptr;
    CancelRequested_ = true;
    return;
  }
  delete this;
}

void cAudioJoin::SetHost(IHostSite* pSite, IAudioJoinEvents* pEvents) {
  // An armed timer starts the join on whatever site is set when it fires.
  if (TimerArmed_) throw ComponentError(kErrInvalidCall, kTextJoinRunning);
  RefuseWhileJoining();
  Site_ = pSite;
  Events_ = pEvents;
}

// ---- list of sources ----

void cAudioJoin::RefuseWhileJoining() const {
  if (Joining_) throw ComponentError(kErrInvalidCall, kTextJoinRunning);
}

const cAudioJoin::FileEntry& cAudioJoin::Entry(int32_t lItem) const {
  // Items count from 1, so with three files 1 to 3 are valid and 0 or 4 throws. The checks precede
  // the subtraction, which keeps the index from going negative.
  if (lItem < 1 || lItem > AudioFilesCount()) throw ComponentError(kErrSubscript, kTextSubscript);
  return FileList_[static_cast<size_t>(lItem - 1)];
}

void cAudioJoin::AudioFilesAdd(const std::string& sAudioFile, int32_t lFromSecs, int32_t lLenSecs) {
  RefuseWhileJoining();
  FileList_.push_back({sAudioFile, lFromSecs * 1000LL, lLenSecs * 1000LL});
}

void cAudioJoin::AudioFilesAddMs(const std::string& sAudioFile, int32_t msFrom, int32_t msLen) {
  RefuseWhileJoining();
  FileList_.push_back({sAudioFile, msFrom, msLen});
}

int32_t cAudioJoin::AudioFilesCount() const { return static_cast<int32_t>(FileList_.size()); }

std::string cAudioJoin::AudioFilesItem(int32_t lItem, int32_t& plFromSecs,
                                       int32_t& plLenSecs) const {
  const FileEntry& e = Entry(lItem);
  plFromSecs = ToItemValue(FloorSeconds(e.msFrom));
  plLenSecs = ToItemValue(FloorSeconds(e.msLen));
  return e.sPath;
}

std::string cAudioJoin::AudioFilesItemMs(int32_t lItem, int32_t& pmsFrom, int32_t& pmsLen) const {
  const FileEntry& e = Entry(lItem);
  pmsFrom = ToItemValue(e.msFrom);
  pmsLen = ToItemValue(e.msLen);
  return e.sPath;
}

void cAudioJoin::AudioFilesRemove(int32_t lItem) {
  RefuseWhileJoining();
  // Called for its range check alone; without it a bad item would give erase an invalid iterator.
  Entry(lItem);
  FileList_.erase(FileList_.begin() + (lItem - 1));
}

void cAudioJoin::AudioFilesClear() {
  RefuseWhileJoining();
  FileList_.clear();
}

// ---- information on the file opened last ----

const cSoundInf& cAudioJoin::CurrentInfo() const {
  // After a failed OpenFile: no file.
  static const cSilentSoundInf kNoFile;
  if (CurrentSource_) return CurrentSource_->Info();
  if (OpenFailed_) return kNoFile;
  throw ComponentError(kErrNoObject, kTextNoObject);
}

int32_t cAudioJoin::Info_Bitrate() const { return CurrentInfo().Bitrate(); }
int32_t cAudioJoin::Info_BitsPerSample() const { return CurrentInfo().BitsPerSample(); }
int32_t cAudioJoin::Info_Duration() const { return CurrentInfo().Duration(); }
int32_t cAudioJoin::Info_Samplerate() const { return CurrentInfo().Samplerate(); }
int16_t cAudioJoin::Info_Channels() const { return CurrentInfo().Channels(); }

int32_t cAudioJoin::Info_FormatTag() const {
  CurrentInfo();
  const WAVEFORMATEX* wfx = CurrentSource_ ? CurrentSource_->WFXPointer() : nullptr;
  return wfx ? wfx->wFormatTag : 0;
}

std::vector<std::pair<std::string, std::string>> cAudioJoin::Info_Tags() const {
  std::vector<std::pair<std::string, std::string>> tags;
  for (const StrmTag& t : CurrentInfo().Tags())
    tags.emplace_back(t.TagName(), t.TagValue());
  return tags;
}

// ---- target settings ----

EncWAV& cAudioJoin::WavEncoder() const {
  if (!EncWAV_) throw ComponentError(kErrNoObject, kTextNoObject);
  return *EncWAV_;
}

void cAudioJoin::SetWAV(WAV_Properties& WAVProperties) {
  RefuseWhileJoining();
  EncWAV& enc = WavEncoder();
  // The defaults are written into the caller's record, so the caller can read back what was used:
  // 0, 0, 0 becomes 44100 Hz, 16 bits and 2 channels. Each field is filled on its own.
  if (WAVProperties.lSampleRate == 0) WAVProperties.lSampleRate = 44100;
  if (WAVProperties.nBitsPerSample == 0) WAVProperties.nBitsPerSample = 16;
  if (WAVProperties.nChannels == 0) WAVProperties.nChannels = 2;
  enc.WriteWAVHeader(WriteWAVHeader_);
  enc.SetFormatX(WAVProperties.lSampleRate, WAVProperties.nChannels, WAVProperties.nBitsPerSample);
}

void cAudioJoin::SetWAVVals(int32_t lSampleRate, int16_t nChannels, int16_t nBitsPerSample) {
  // SetWAV fills defaults into this local record, so callers of this form do not see them.
  WAV_Properties props{lSampleRate, nChannels, nBitsPerSample};
  SetWAV(props);
}

EncMP3X& cAudioJoin::Mp3Encoder() const {
  if (!EncMP3_) throw ComponentError(kErrNoObject, kTextNoObject);
  return *EncMP3_;
}

EncOGG& cAudioJoin::OggEncoder() const {
  if (!EncOGG_) throw ComponentError(kErrNoObject, kTextNoObject);
  return *EncOGG_;
}

void cAudioJoin::SetMP3(MP3_Properties& MP3Properties) {
  RefuseWhileJoining();
  EncMP3X& enc = Mp3Encoder();
  const MP3_Properties& p = MP3Properties;
  // 0 leaves a value as it was; so does a false WriteVBRTag for the VBR ones.
  if (p.ABRBitrate != 0) enc.ABRBitrate(p.ABRBitrate);
  if (p.Bitrate != 0) enc.Bitrate(p.Bitrate);
  // Flags and mode have no value that means "unchanged", so these are overwritten on each call,
  // unlike the numbers guarded by a test for 0.
  enc.CopyrightBit(IsTrue(p.CopyrightBit));
  enc.ErrorProtection(IsTrue(p.ErrorProtection));
  enc.Mode(p.Mode);
  enc.OriginalBit(IsTrue(p.OriginalBit));
  if (p.SampleRate != 0) enc.OutSamplerate(p.SampleRate);
  if (p.Quality != 0) enc.Quality(p.Quality);
  enc.StrictISO(IsTrue(p.StrictISO));
  if (!IsTrue(p.WriteVBRTag)) return;
  enc.WriteVBRTag(true);
  enc.VBR(p.VBR);
  enc.VBRForceMinBitrate(IsTrue(p.VBRForceMinBitrate));
  if (p.VBRMaxBitrate != 0) enc.VBRMaxBitrate(p.VBRMaxBitrate);
  if (p.VBRMinBitrate != 0) enc.VBRMinBitrate(p.VBRMinBitrate);
  if (p.VBRQuality != 0) enc.VBRQuality(p.VBRQuality);
}

void cAudioJoin::SetMP3Vals(int32_t ABRBitrate, int32_t Bitrate, VBOOL CopyrightBit,
                            VBOOL ErrorProtection, MPEGMode Mode, VBOOL OriginalBit,
                            int32_t SampleRate, int32_t Quality, VBOOL StrictISO, VBRMode VBR,
                            VBOOL VBRForceMinBitrate, int32_t VBRMinBitrate, int32_t VBRMaxBitrate,
                            int32_t VBRQuality, VBOOL WriteVBRTag) {
  // The values are matched to the record's fields by position, so this order must follow the
  // declaration of MP3_Properties.
  MP3_Properties props{ABRBitrate,    Bitrate,     CopyrightBit,       ErrorProtection,
                       Mode,          OriginalBit, SampleRate,         Quality,
                       StrictISO,     VBR,         VBRForceMinBitrate, VBRMinBitrate,
                       VBRMaxBitrate, VBRQuality,  WriteVBRTag};
  SetMP3(props);
}

void cAudioJoin::SetMP3Exact(const MP3_Properties& MP3Properties) {
  RefuseWhileJoining();
  // The record goes to the encoder as it is. The rule of SetMP3 that a 0 keeps the earlier value
  // is not applied on this side.
  Mp3Encoder().ApplySettings(MP3Properties);
}

void cAudioJoin::SetOGG(OGG_Properties& OGGProperties) {
  SetOGGVals(OGGProperties.eMode, OGGProperties.lBitrateNominal, OGGProperties.lQuality);
}

void cAudioJoin::SetOGGQuality(float fQuality) {
  RefuseWhileJoining();
  EncOGG& enc = OggEncoder();
  // Also refuses NaN.
  if (!(fQuality >= 0.0f && fQuality <= 10.0f)) return;
  enc.EncoderMode(1);
  // As SetOGGVals scales it, so that whole steps give the same quality.
  enc.Quality(static_cast<float>(fQuality / 10.0));
}

void cAudioJoin::SetOGGVals(int32_t lMode, int32_t lBitrateNominal, int32_t lQuality) {
  RefuseWhileJoining();
  EncOGG& enc = OggEncoder();
  // Any mode other than Bitrate_Mode selects 1; an unknown value is not refused.
  enc.EncoderMode(lMode == Bitrate_Mode ? 0 : 1);
  // The caller gives thousands of bits per second, so 128 becomes 128000. The quality below comes
  // in tenths: 55 becomes 5.5, and dividing by 10.0 rather than 10 keeps the half.
  enc.BitrateNominal(lBitrateNominal * 1000);
  enc.Quality(static_cast<float>(lQuality / 10.0));
}

EncAPE& cAudioJoin::ApeEncoder() const {
  if (!EncAPE_) throw ComponentError(kErrNoObject, kTextNoObject);
  return *EncAPE_;
}

EncFLAC& cAudioJoin::FlacEncoder() const {
  if (!EncFLAC_) throw ComponentError(kErrNoObject, kTextNoObject);
  return *EncFLAC_;
}

void cAudioJoin::SetFLAC(int32_t lCompressionLevel) {
  RefuseWhileJoining();
  // The encoder keeps its level for a value out of range.
  FlacEncoder().CompressionLevel(lCompressionLevel);
}

// Level n is handed on as (n + 1) * 1000, so 0 gives 1000, 2 gives 3000 and 4 gives 5000.
void cAudioJoin::SetAPE(int32_t lCompressionLevel) {
  RefuseWhileJoining();
  EncAPE& enc = ApeEncoder();
  // Levels 0 (fast) to 4 (insane); anything else changes nothing.
  if (lCompressionLevel >= 0 && lCompressionLevel <= 4)
    enc.CompressionLevel((lCompressionLevel + 1) * 1000);
}

EncOPUS& cAudioJoin::OpusEncoder() const {
  if (!EncOPUS_) throw ComponentError(kErrNoObject, kTextNoObject);
  return *EncOPUS_;
}

void cAudioJoin::SetOpus(int32_t lBitrateKbps, int32_t lMode, int32_t lComplexity,
                         int32_t lApplication) {
  RefuseWhileJoining();
  EncOPUS& enc = OpusEncoder();
  enc.BitrateKbps(lBitrateKbps);
  enc.BitrateMode(lMode);
  enc.Complexity(lComplexity);
  enc.ApplicationKind(lApplication);
}

EncWMA& cAudioJoin::WmaEncoder() const {
  if (!EncWMA_) throw ComponentError(kErrNoObject, kTextNoObject);
  return *EncWMA_;
}

VBOOL cAudioJoin::SetWMA(WMA_Properties& WMAProperties) {
  return SetWMAVals(WMAProperties.lCodec, WMAProperties.lFormat);
}

// The selection's own answer, so that a host learns of an index refused.
VBOOL cAudioJoin::SetWMAVals(int32_t lCodec, int32_t lFormat) {
  RefuseWhileJoining();
  return ToVBool(WmaEncoder().SelectFormat(lCodec, lFormat));
}

// Reads the encoder through a const reference and so has no guard against a running join, but it
// needs Init first, or WmaEncoder throws.
std::vector<std::string> cAudioJoin::WMACodecs() {
  const EncWMA& enc = WmaEncoder();
  std::vector<std::string> names;
  for (int32_t i = 0; i < enc.CodecsCount(); ++i)
    names.push_back(enc.codecname(i));
  return names;
}

std::vector<std::string> cAudioJoin::WMACodecFormats(int32_t lCodecIndex) {
  const EncWMA& enc = WmaEncoder();
  std::vector<std::string> formats;
  for (int32_t i = 0; i < enc.CodecFormatCount(lCodecIndex); ++i)
    formats.push_back(enc.CodecFormatName(lCodecIndex, i));
  return formats;
}

int32_t cAudioJoin::WMACodecsX() { return WmaEncoder().CodecsCount(); }
std::string cAudioJoin::WMACodecXVal(int32_t lIndex) { return WmaEncoder().codecname(lIndex); }
int32_t cAudioJoin::WMACodecsFormatsX(int32_t lCodecIndex) {
  return WmaEncoder().CodecFormatCount(lCodecIndex);
}
std::string cAudioJoin::WMACodecFormatXVal(int32_t lCodecIndex, int32_t lFormatIndex) {
  return WmaEncoder().CodecFormatName(lCodecIndex, lFormatIndex);
}

// ---- codec catalogue ----

void cAudioJoin::SetACM(const std::string& sTag, const std::string& sFormat) {
  RefuseWhileJoining();
  EncWAV& enc = WavEncoder();
  // ACM and plain WAV targets share one encoder object, so the header setting is passed on here
  // just as SetWAV does.
  enc.WriteWAVHeader(WriteWAVHeader_);
  enc.SetFormatACM(sTag.empty() ? kDefaultAcmTag : sTag,
                   sFormat.empty() ? kDefaultAcmFormat : sFormat);
}

int32_t cAudioJoin::GetTags(int32_t lFormatTag, int32_t lSamplesPerSec, int32_t lChannels,
                            int32_t lBitsPerSample, eTagsMode eTagMode) {
  // This object is passed as the receiver of the catalogue's reports. They arrive in TagCodecs,
  // TagFormats and CatalogueError while the call runs and go on to the host's events from there.
  return mdlACM::Shared().GetTags(lFormatTag, lSamplesPerSec, lChannels, lBitsPerSample,
                                  static_cast<uint32_t>(eTagMode), *this);
}

std::string cAudioJoin::GetTagInfo(const std::string& sTagName) {
  return mdlACM::Shared().GetTagInfo(sTagName);
}

int32_t cAudioJoin::GetFormatsByTag(const std::string& sTagsName) {
  return mdlACM::Shared().GetFormatsByTag(sTagsName, *this);
}

void cAudioJoin::TagCodecs(const std::string& sTagName) {
  if (Events_) Events_->TagCodecs(sTagName);
}

void cAudioJoin::TagFormats(const std::string& sTagFormat) {
  if (Events_) Events_->TagFormats(sTagFormat);
}

void cAudioJoin::CatalogueError(int32_t lErrNum, const std::string& sText) {
  RaiseError(lErrNum, sText);
}

// ---- the join's shape ----

void cAudioJoin::SingleEntryJoins(VBOOL b) {
  RefuseWhileJoining();
  SingleEntryJoins_ = IsTrue(b);
}

void cAudioJoin::JoinFormat(int32_t lSampleRate, int16_t nChannels) {
  RefuseWhileJoining();
  // No format has a negative rate or channel count.
  if (lSampleRate < 0 || nChannels < 0) return;
  JoinRate_ = lSampleRate;
  JoinChannels_ = nChannels;
}

void cAudioJoin::JoinFormat(int32_t& plSampleRate, int16_t& pnChannels) const {
  plSampleRate = JoinRate_;
  pnChannels = JoinChannels_;
}

// ---- life cycle ----

int32_t cAudioJoin::Init() {
  RefuseWhileJoining();
  try {
    EncWAV_ = std::make_unique<EncWAV>();
    WriteWAVHeader_ = true;
    EncWAV_->WriteWAVHeader(true);
    EncOGG_ = std::make_unique<EncOGG>();
    EncMP3_ = std::make_unique<EncMP3X>();
    EncWMA_ = std::make_unique<EncWMA>();
    EncAPE_ = std::make_unique<EncAPE>();
    EncFLAC_ = std::make_unique<EncFLAC>();
    EncOPUS_ = std::make_unique<EncOPUS>();
    Decoders_.RegisterDecoder(std::make_unique<DecAPE>());
    Decoders_.RegisterDecoder(std::make_unique<DecWMAMP3>());
    Decoders_.RegisterDecoder(std::make_unique<DecOGG>());
    Decoders_.RegisterDecoder(std::make_unique<DecWAV>());
    Decoders_.RegisterDecoder(std::make_unique<DecSND>());
    Decoders_.RegisterDecoder(std::make_unique<DecCDA>());
    return 0;
  } catch (const ComponentError& e) {
    RaiseError(e.Number(), std::string("FunInit:") + e.what());
    return e.Number();
  } catch (const std::bad_alloc&) {
    RaiseError(kErrOutOfMemory, "FunInit:Out of memory");
    return kErrOutOfMemory;
  }
}

int32_t cAudioJoin::DeInit() {
  RefuseWhileJoining();
  EncWAV_.reset();
  EncOGG_.reset();
  EncMP3_.reset();
  EncWMA_.reset();
  EncAPE_.reset();
  EncFLAC_.reset();
  EncOPUS_.reset();
  if (CurrentSource_) CurrentSource_->CloseSource();
  CurrentSource_ = nullptr;
  OpenFailed_ = false;
  return 0;
}

int32_t cAudioJoin::OpenFile(const std::string& strFile) {
  RefuseWhileJoining();
  return OpenSourceFile(strFile);
}

int32_t cAudioJoin::OpenSourceFile(const std::string& strFile) {
  // Whatever fails below, nothing describes the file opened before.
  if (CurrentSource_) CurrentSource_->CloseSource();
  CurrentSource_ = nullptr;
  OpenFailed_ = true;
  if (!FileExists(strFile)) {
    RaiseError(kErrFileMissing, SourceDetail(strFile));
    return 1;
  }
  const cDecoderRegistry::OpenedSource opened = Decoders_.OpenDecoder(strFile);
  // A decoder whose open fails keeps no file open.
  if (opened.lResult != 0) return opened.lResult;
  CurrentSource_ = opened.pDecoder;
  OpenFailed_ = false;
  return 0;
}

void cAudioJoin::CloseFile() {
  RefuseWhileJoining();
  if (CurrentSource_) {
    CurrentSource_->CloseSource();
  } else if (!OpenFailed_) {
    throw ComponentError(kErrNoObject, kTextNoObject);
  }
}

std::string cAudioJoin::SecondsAsTimeString(int32_t lSeconds) const {
  // A negative count reads as the same span before zero.
  const bool bNegative = lSeconds < 0;
  // Widened before the sign is changed, because the lowest 32-bit value has no positive
  // counterpart. For -3661 the total is 3661, which gives 1 hour, 1 minute and 1 second, or
  // "-1:01:01".
  const int64_t total = bNegative ? -static_cast<int64_t>(lSeconds) : lSeconds;
  int64_t hours = total / 3600;
  int64_t minutes = total / 60 - hours * 60;
  const int64_t seconds = total % 60;
  if (minutes == 60) {
    minutes = 0;
    ++hours;
  }
  char text[48];
  std::snprintf(text, sizeof text, "%s%lld:%02lld:%02lld", bNegative ? "-" : "",
                static_cast<long long>(hours), static_cast<long long>(minutes),
                static_cast<long long>(seconds));
  return text;
}

// Does nothing, since the join fetches its samples itself through GetSamples.
void cAudioJoin::Samples(int16_t*, int32_t, int16_t) {}

// ---- events ----

template <class Call> void cAudioJoin::CallHost(Call&& call) {
  if (!Joining_) {
    call();
    return;
  }
  try {
    call();
  } catch (...) {
    throw HostCallFailed{std::current_exception()};
  }
}

void cAudioJoin::RaiseProgress(int32_t lTrack, int32_t lPercent) {
  if (Events_) CallHost([&] { Events_->Progress(lTrack, lPercent); });
}

void cAudioJoin::RaiseError(int32_t lErrNum, const std::string& sText, const ErrorDetail& detail) {
  LastErrorDetail_ = detail;
  if (Events_) CallHost([&] { Events_->Error(lErrNum, sText); });
}

void cAudioJoin::RaiseError(const JoinError& error, const ErrorDetail& detail) {
  RaiseError(error.lNumber, error.sText, detail);
}

// Both detail helpers read the last file error, so they must be called right after the failing
// step, before another file operation can replace it.
ErrorDetail cAudioJoin::OutputDetail() { return {"", FileErrorText(LastFileError())}; }

ErrorDetail cAudioJoin::SourceDetail(const std::string& sPath) {
  return {sPath, FileErrorReason(LastFileError())};
}

ErrorDetail cAudioJoin::EncoderDetail() const {
  const EncoderFault fault = Encoder_->Fault();
  const FileError& fileError = LastFileError();
  // Only a writer that must go back over its file refuses one that cannot seek.
  if (fault.iErrno == ESPIPE && fault.lCode != cEncoderRun::kErrWriteFailed)
    return {"", SeekableFileRefusal(Encoder_->Extension(), Destination_)};
  // The file layer names the operation that failed, where it was the one.
  if (fault.iErrno == 0 || (fileError.iErrno == fault.iErrno && fileError.sPath == Destination_))
    return OutputDetail();
  const char* sOperation = fault.lCode == cEncoderRun::kErrWriteFailed ? "write" : "create";
  return {"", FaultReason(fault, sOperation, Destination_)};
}

void cAudioJoin::ReportEncodeFailure(int32_t lResult) {
  // Every later block would meet the same fault: the join ends here, once.
  const EncoderFault fault = Encoder_->Fault();
  throw OutputFailure(fault.lCode != 0 ? fault.lCode : lResult, kErrCantEncode.sText,
                      EncoderDetail());
}

std::optional<cAudioJoin::JoinEnd> cAudioJoin::TargetRefusal(const EncoderInput& input,
                                                             int64_t& msJoin) {
  if (const std::string sRefusal = Encoder_->Refusal(input); !sRefusal.empty())
    return Failed(kErrCantInitEncoder, {"", sRefusal});
  const int64_t msMost = Encoder_->MostMilliseconds(input);
  if (msMost < 0) return std::nullopt;
  msJoin = ListMilliseconds();
  // The first entry is open again for the join, as it was before.
  if (OpenSourceFile(FileList_.front().sPath) != 0 ||
      !Converter_->InitConversion(CurrentSource_, this,
                                  TargetNeeds16Bit(JoinTo_, CurrentSource_->Info())))
    return Failed(kErrCantOpenSource, SourceDetail(FileList_.front().sPath));
  if (msJoin <= msMost) return std::nullopt;
  const auto Clock = [this](int64_t ms) {
    return SecondsAsTimeString(static_cast<int32_t>(std::min<int64_t>(ms / 1000, INT32_MAX)));
  };
  return Failed(kErrCantInitEncoder,
                {"", "the output holds at most " + Clock(msMost) + " of this format (" +
                         Encoder_->LengthLimit() + "); the inputs last " + Clock(msJoin)});
}

int64_t cAudioJoin::ListMilliseconds() {
  int64_t msTotal = 0;
  for (const FileEntry& entry : FileList_) {
    try {
      const cDecoderRegistry::OpenedSource opened = Decoders_.OpenDecoder(entry.sPath);
      if (opened.lResult != 0) continue;
      msTotal += EntryMilliseconds(opened.pDecoder->Info().Duration(), entry.msFrom, entry.msLen);
      opened.pDecoder->CloseSource();
    } catch (const ComponentError&) {
      // An entry whose library is missing adds nothing: the join skips it.
    }
  }
  return msTotal;
}

void cAudioJoin::NoteEarlyEnd(int32_t lTrack, const FileEntry& entry, bool bStartInFile) {
  const cSoundInf& info = CurrentSource_->Info();
  const int32_t msClaimed = info.ClaimedDuration();
  if (msClaimed < 0) return;
  int64_t msWanted = msClaimed;
  if (entry.msLen > 0)
    msWanted = std::min(msWanted, (bStartInFile ? entry.msFrom : 0) + entry.msLen);
  if (info.Position() + kEarlyEndToleranceMs >= msWanted) return;
  EarlyEnds_[lTrack] = {info.Position(), msClaimed};
}

bool cAudioJoin::EntryEndedEarly(int32_t lItem, int32_t& plEndedMs, int32_t& plClaimedMs) const {
  const auto found = EarlyEnds_.find(lItem);
  if (found == EarlyEnds_.end()) return false;
  plEndedMs = found->second.first;
  plClaimedMs = found->second.second;
  return true;
}

// ---- the join ----

void cAudioJoin::JoinAudioFiles() {
  RefuseWhileJoining();
  if (TimerArmed_) return; // the join asked for is about to start
  if (!Site_) throw ComponentError(kErrNoObject, "No host site: call SetHost first");
  TimerArmed_ = true;
  std::weak_ptr<cAudioJoin*> target = TimerTarget_;
  Site_->OneShotTimer(1, [target] {
    if (auto self = target.lock()) (*self)->OnTimer();
  });
}

void cAudioJoin::OnTimer() {
  TimerArmed_ = false;
  JoinEnd end;
  // A component released from a yield, or from a handler that threw, goes
  // once its join is unwound.
  const auto ReleaseIfPending = [this] {
    if (!ReleasePending_) return false;
    delete this;
    return true;
  };
  try {
    JoinScope scope(*this);
    end = RunJoin(scope);
  } catch (const HostCallFailed& failed) {
    const std::exception_ptr thrown = failed.thrown;
    ReleaseIfPending();
    std::rethrow_exception(thrown);
  } catch (...) {
    ReleaseIfPending();
    throw;
  }
  if (ReleaseIfPending()) return;
  // Last: the join is over, and the host may start the next one or release
  // the component from inside the event.
  RaiseJoinEnd(end);
}

cAudioJoin::JoinEnd cAudioJoin::Failed(int32_t lErrNum, const std::string& sText,
                                       ErrorDetail detail) {
  return {JoinEnd::eKind::Error, lErrNum, sText, std::move(detail)};
}

cAudioJoin::JoinEnd cAudioJoin::Failed(const JoinError& error, ErrorDetail detail) {
  return Failed(error.lNumber, error.sText, std::move(detail));
}

void cAudioJoin::RaiseJoinEnd(const JoinEnd& end) {
  switch (end.kind) {
  case JoinEnd::eKind::Done:
    if (Events_) Events_->Done();
    break;
  case JoinEnd::eKind::Aborted:
    if (Events_) Events_->Aborted();
    break;
  case JoinEnd::eKind::Error:
    RaiseError(end.lErrNum, end.sText, end.detail);
    break;
  }
}

IEncoder* cAudioJoin::EncoderFor(eJoinTo eTarget) const {
  switch (eTarget) {
  case JOIN_TO_WAV:
  case JOIN_TO_ACM:
    return EncWAV_.get();
  case JOIN_TO_MP3:
    return EncMP3_.get();
  case JOIN_TO_OGG:
    return EncOGG_.get();
  case JOIN_TO_WMA:
    return EncWMA_.get();
  case JOIN_TO_APE:
    return EncAPE_.get();
  case JOIN_TO_FLAC:
    return EncFLAC_.get();
  case JOIN_TO_OPUS:
    return EncOPUS_.get();
  default:
    return nullptr;
  }
}

cAudioJoin::JoinEnd cAudioJoin::RunJoin(JoinScope& scope) {
  try {
    return JoinList(scope);
  } catch (const OutputFailure& e) {
    return Failed(e.Number(), e.what(), e.Detail());
  } catch (const ComponentError& e) {
    return Failed(e.Number(), e.what());
  } catch (const std::bad_alloc&) {
    return Failed(kErrJoinOutOfMemory);
  }
}

cAudioJoin::JoinEnd cAudioJoin::JoinList(JoinScope& scope) {
  if (AudioFilesCount() < (SingleEntryJoins_ ? 1 : 2)) return Failed(kErrNothingToJoin);
  if (OpenSourceFile(FileList_.front().sPath) != 0)
    return Failed(kErrCantOpenSource, SourceDetail(FileList_.front().sPath));
  CancelRequested_ = false;
  WasCancelled_ = false;
  EarlyEnds_.clear();
  Converter_ = std::make_unique<cPCM>();
  Converter_->WidestOutput(WidestBitsFor(JoinTo_));

  if (JoinTo_ < JOIN_TO_WAV || JoinTo_ > JOIN_TO_OPUS) return Failed(kErrUnsupportedTarget);
  Encoder_ = EncoderFor(JoinTo_);
  if (!Encoder_) {
    // Before Init no encoder exists; after it, targets this build lacks.
    if (!EncWAV_) throw ComponentError(kErrNoObject, kTextNoObject);
    return Failed(kErrUnsupportedTarget);
  }
  Encoder_->Artist(Tag_Artist_);
  Encoder_->Album(Tag_Album_);
  Encoder_->Title(Tag_Title_);
  Encoder_->SongYear(Tag_SongYear_);
  Encoder_->TrackNr(Tag_TrackNumber_);
  Encoder_->Genre(Tag_Genre_);
  Encoder_->Comment(Tag_Comment_);

  if (!Converter_->InitConversion(CurrentSource_, this,
                                  TargetNeeds16Bit(JoinTo_, CurrentSource_->Info())))
    return Failed(kErrCantInitConversion, {FileList_.front().sPath, ""});
  // The width stays what the first entry gets on its own; the rate and
  // channels the host chose hold for the first entry too.
  if (JoinRate_ > 0 || JoinChannels_ > 0) {
    Converter_->FixOutputFormat(
        MakePCMFormat(JoinRate_ > 0 ? JoinRate_ : Converter_->OutputSamplerate(),
                      JoinChannels_ > 0 ? JoinChannels_ : Converter_->OutputChannels(),
                      Converter_->OutputBitsPerSample()));
    if (!Converter_->InitConversion(CurrentSource_, this,
                                    TargetNeeds16Bit(JoinTo_, CurrentSource_->Info())))
      return Failed(kErrCantInitConversion, {FileList_.front().sPath, ""});
  }
  if (DestinationIsASource()) return Failed(kErrDestinationIsSource);
  // A target's limits are checked before anything is written.
  const EncoderInput input{Converter_->OutputSamplerate(), Converter_->OutputChannels(),
                           Converter_->OutputBitsPerSample(), JoinRate_ > 0, JoinChannels_ > 0};
  int64_t msJoin = -1;
  if (std::optional<JoinEnd> refused = TargetRefusal(input, msJoin)) return *refused;
  Encoder_->ExpectMilliseconds(msJoin);
  if (Encoder_->Init(Destination_, input.lSampleRate, input.nChannels, input.nBitsPerSample,
                     BlockSize_) != 0)
    return Failed(kErrCantInitEncoder, EncoderDetail());
  scope.EncoderStarted();
  const OutputIdentity output(Destination_);
  if (BlockSize_ <= 0) {
    scope.FinishEncoder();
    return Failed(kErrCantInitEncoder);
  }
  // Every later entry reaches the encoder in the first entry's format.
  Converter_->FixOutputFormat(Converter_->OutputFormat());
  Block_.assign(static_cast<size_t>(BlockSize_), 0);

  for (int32_t lTrack = 1; lTrack <= AudioFilesCount(); ++lTrack) {
    // Entries left out are a cancelled join, whenever the Cancel came.
    if (CancelRequested_) {
      WasCancelled_ = true;
      break;
    }
    JoinOneFile(lTrack);
  }

  Converter_->CloseConverter();
  // Asked while the encoder holds the file: once it is closed, a new file
  // at the path may get the same identity.
  bool bOutputGone = !output.StillAtItsPath();
  const int32_t lFinish = scope.FinishEncoder();
  bOutputGone = bOutputGone || !output.StillAtItsPath();
  const ErrorDetail finishDetail = EncoderDetail(); // before the rewind below reads
  if (CurrentSource_) CurrentSource_->SeekTo(0, SEEK_PERCENT);
  // Removed or replaced while the join ran: what was written is gone,
  // whatever finishing it met.
  if (bOutputGone)
    return Failed(kErrCantFinish, {"", "the file written is no longer at " + Destination_});
  if (lFinish != 0) return Failed(lFinish, kErrCantFinish.sText, finishDetail);
  return {WasCancelled_ ? JoinEnd::eKind::Aborted : JoinEnd::eKind::Done, 0, {}, {}};
}

bool cAudioJoin::DestinationIsASource() const {
  std::vector<std::string> sources;
  for (const FileEntry& entry : FileList_)
    sources.push_back(entry.sPath);
  return trackfuse::DestinationIsASource(Destination_, sources);
}

int32_t cAudioJoin::JoinOneFile(int32_t lTrack) {
  const FileEntry entry = FileList_[static_cast<size_t>(lTrack - 1)];
  try {
    if (OpenSourceFile(entry.sPath) != 0) {
      RaiseError(kErrCantOpenSource, SourceDetail(entry.sPath));
      return 1;
    }
  } catch (const ComponentError& e) {
    // The entry's decoder lacks its library: only this entry is lost.
    RaiseError(e.Number(), e.what(), {entry.sPath, ""});
    return 1;
  }
  if (!Converter_->InitConversion(CurrentSource_, this,
                                  TargetNeeds16Bit(JoinTo_, CurrentSource_->Info()))) {
    RaiseError(kErrCantInitConversion, {entry.sPath, ""});
    return kErrCantInitConversion.lNumber;
  }
  const cSoundInf& info = CurrentSource_->Info();
  const bool bStartInFile = StartsInFile(entry.msFrom, info.Duration());
  std::optional<cWindowStart> start;
  if (bStartInFile) {
    CurrentSource_->SeekTo(cWindowStart::SeekSecond(entry.msFrom), SEEK_SECONDS);
    if (entry.msFrom % 1000 != 0) start.emplace(entry.msFrom, Converter_->OutputFormat());
  }
  // A start past the end is ignored and the whole file joined in either mode.
  std::optional<cExactWindow> exact;
  if (ExactWindows_ && entry.msLen > 0 && (entry.msFrom <= 0 || bStartInFile))
    exact.emplace(entry.msLen, Converter_->OutputFormat());
  // Otherwise the window ends on the first block after the read position,
  // which runs ahead of the frames delivered, passes its end.
  auto readPastWindow = [&] {
    return entry.msLen > 0 && info.Position() > entry.msFrom + entry.msLen;
  };

  int32_t lResult = 0;
  for (;;) {
    CallHost([this] { Site_->YieldToHost(); });
    int32_t cbReturned = 0;
    // Built where the encoder would copy it to, when it offers the place.
    void* pBlock = Encoder_->BlockArea(BlockSize_);
    if (!pBlock) pBlock = Block_.data();
    Converter_->GetSamples(pBlock, BlockSize_, cbReturned);
    if (start) cbReturned = start->Drop(pBlock, cbReturned);
    if (exact) cbReturned = exact->Take(cbReturned);
    if (Converter_->EndOfStream()) {
      if (cbReturned > 0) lResult = Encoder_->Encode(pBlock, cbReturned);
      if (lResult != 0) ReportEncodeFailure(lResult);
      NoteEarlyEnd(lTrack, entry, bStartInFile);
      // What was read before the failure is kept; the rest of the entry is lost.
      if (const int32_t lRead = Converter_->ReadFailure(); lRead != 0) {
        RaiseError(kErrCantReadSource, {entry.sPath, ""});
        if (lResult == 0) lResult = lRead;
      }
      break;
    }
    // A block may come back empty (a window that has just been filled);
    // encoders that refuse empty blocks must not see it.
    lResult = cbReturned > 0 ? Encoder_->Encode(pBlock, cbReturned) : 0;
    if (lResult != 0) ReportEncodeFailure(lResult);
    if (exact ? exact->Complete() : readPastWindow()) {
      RaiseProgress(lTrack, 100);
      break;
    }
    if (CancelRequested_) {
      WasCancelled_ = true;
      break;
    }
    double dPercent = 0;
    if (exact)
      dPercent = exact->Percent();
    else if (entry.msLen > 0) {
      // Read from the second before a start within one: counted from the start.
      const int64_t msRead =
          start ? std::max<int64_t>(info.Position(), entry.msFrom) : info.Position();
      dPercent = (msRead / 1000.0 - entry.msFrom / 1000.0) / (entry.msLen / 1000.0) * 100.0;
    } else if (info.Duration() > 0)
      dPercent = static_cast<double>(info.Position()) / info.Duration() * 100.0;
    RaiseProgress(lTrack, ClampPercent(RoundHalfEven(dPercent)));
  }
  RaiseProgress(lTrack, 100);
  return lResult;
}

} // namespace trackfuse
