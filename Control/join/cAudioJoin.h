#pragma once
// The component: list of sources, tags, target and destination, the decoder
// registry, and the join that runs from the host's timer.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Control/join/IAcmCatalogueEvents.h"
#include "Control/join/cDecoderRegistry.h"
#include "Control/stream/IEncoder.h"
#include "Control/stream/cCallback.h"
#include "trackfuse/AudioJoin.h"
#include "trackfuse/JoinErrors.h"

namespace trackfuse {

class EncMP3X;
class EncOGG;
class EncWAV;
class EncWMA;
class EncAPE;
class EncFLAC;
class EncOPUS;
class IEncoder;
class cPCM;

class cAudioJoin final : public IAudioJoin, public cCallback, private IAcmCatalogueEvents {
public:
  cAudioJoin();
  // Must be defined where the encoder classes and cPCM are complete, because unique_ptr needs the
  // full type to delete its object. Defaulting it in this header would not compile for a user who
  // sees only the declarations.
  ~cAudioJoin();
  // A copy would share the cell in timerTarget_, which holds a pointer to one particular
  // component, and it could not share the encoders, which have a single owner.
  cAudioJoin(const cAudioJoin&) = delete;
  cAudioJoin& operator=(const cAudioJoin&) = delete;

  void Release() override;
  void SetHost(IHostSite* pSite, IAudioJoinEvents* pEvents) override;

  void AudioFilesAdd(const std::string& sAudioFile, int32_t lFromSecs, int32_t lLenSecs) override;
  int32_t AudioFilesCount() const override;
  // The path is the return value; the start and length come back through the two reference
  // parameters, in whole seconds.
  std::string AudioFilesItem(int32_t lItem, int32_t& plFromSecs, int32_t& plLenSecs) const override;
  void AudioFilesRemove(int32_t lItem) override;
  void AudioFilesClear() override;

  std::string Tag_Title() const override { return Tag_Title_; }
  void Tag_Title(const std::string& s) override { Tag_Title_ = s; }
  std::string Tag_Album() const override { return Tag_Album_; }
  void Tag_Album(const std::string& s) override { Tag_Album_ = s; }
  std::string Tag_Artist() const override { return Tag_Artist_; }
  void Tag_Artist(const std::string& s) override { Tag_Artist_ = s; }
  std::string Tag_SongYear() const override { return Tag_SongYear_; }
  void Tag_SongYear(const std::string& s) override { Tag_SongYear_ = s; }
  std::string Tag_Genre() const override { return Tag_Genre_; }
  void Tag_Genre(const std::string& s) override { Tag_Genre_ = s; }
  std::string Tag_Comment() const override { return Tag_Comment_; }
  void Tag_Comment(const std::string& s) override { Tag_Comment_ = s; }
  std::string Tag_TrackNumber() const override { return Tag_TrackNumber_; }
  void Tag_TrackNumber(const std::string& s) override { Tag_TrackNumber_ = s; }

  eJoinTo JoinTo() const override { return JoinTo_; }
  void JoinTo(eJoinTo e) override { JoinTo_ = e; }
  void WriteWAVHeader(VBOOL b) override { WriteWAVHeader_ = IsTrue(b); }

  int32_t Info_Bitrate() const override;
  int32_t Info_BitsPerSample() const override;
  int32_t Info_Duration() const override;
  int32_t Info_Samplerate() const override;
  int16_t Info_Channels() const override;
  // A list of pairs, not a map, can keep the tags in order and hold the same name twice, as
  // StrmTags allows.
  std::vector<std::pair<std::string, std::string>> Info_Tags() const override;
  int32_t Info_FormatTag() const override;

  // Only raises a flag and returns at once. The call itself stops nothing, so work in progress
  // ends only where it tests the flag.
  void Cancel() override { CancelRequested_ = true; }
  void Destination(const std::string& s) override { Destination_ = s; }

  // Takes the record by non-const reference, so the caller must pass a variable and allow for its
  // fields being changed. SetMP3Exact takes a const record instead.
  void SetMP3(MP3_Properties& MP3Properties) override;
  void SetAPE(int32_t lCompressionLevel) override;
  std::vector<std::string> WMACodecs() override;
  std::vector<std::string> WMACodecFormats(int32_t lCodecIndex) override;
  int32_t WMACodecsX() override;
  std::string WMACodecXVal(int32_t lIndex) override;
  int32_t WMACodecsFormatsX(int32_t lCodecIndex) override;
  std::string WMACodecFormatXVal(int32_t lCodecIndex, int32_t lFormatIndex) override;
  VBOOL SetWMA(WMA_Properties& WMAProperties) override;
  void SetWAV(WAV_Properties& WAVProperties) override;
  void SetACM(const std::string& sTag, const std::string& sFormat) override;
  void SetOGG(OGG_Properties& OGGProperties) override;

  int32_t Init() override;
  void CloseFile() override;
  int32_t OpenFile(const std::string& strFile) override;
  void JoinAudioFiles() override;
  int32_t DeInit() override;
  std::string SecondsAsTimeString(int32_t lSeconds) const override;

  int32_t GetTags(int32_t lFormatTag, int32_t lSamplesPerSec, int32_t lChannels,
                  int32_t lBitsPerSample, eTagsMode eTagMode) override;
  std::string GetTagInfo(const std::string& sTagName) override;
  int32_t GetFormatsByTag(const std::string& sTagsName) override;

  // Many neighbouring parameters share the type int32_t, so the compiler accepts swapped values
  // without a word. Check the order at each call, above all for ABRBitrate before Bitrate and for
  // the three VBR numbers in a row.
  void SetMP3Vals(int32_t ABRBitrate, int32_t Bitrate, VBOOL CopyrightBit, VBOOL ErrorProtection,
                  MPEGMode Mode, VBOOL OriginalBit, int32_t SampleRate, int32_t Quality,
                  VBOOL StrictISO, VBRMode VBR, VBOOL VBRForceMinBitrate, int32_t VBRMinBitrate,
                  int32_t VBRMaxBitrate, int32_t VBRQuality, VBOOL WriteVBRTag) override;
  void SetWAVVals(int32_t lSampleRate, int16_t nChannels, int16_t nBitsPerSample) override;
  VBOOL SetWMAVals(int32_t lCodec, int32_t lFormat) override;
  void SetOGGVals(int32_t lMode, int32_t lBitrateNominal, int32_t lQuality) override;
  void SetMP3Exact(const MP3_Properties& MP3Properties) override;

  VBOOL ExactWindows() const override { return ToVBool(ExactWindows_); }
  void ExactWindows(VBOOL b) override { ExactWindows_ = IsTrue(b); }
  ErrorDetail LastErrorDetail() const override { return LastErrorDetail_; }
  bool EntryEndedEarly(int32_t lItem, int32_t& plEndedMs, int32_t& plClaimedMs) const override;

  VBOOL SingleEntryJoins() const override { return ToVBool(SingleEntryJoins_); }
  void SingleEntryJoins(VBOOL b) override;
  void AudioFilesAddMs(const std::string& sAudioFile, int32_t msFrom, int32_t msLen) override;
  std::string AudioFilesItemMs(int32_t lItem, int32_t& pmsFrom, int32_t& pmsLen) const override;
  void JoinFormat(int32_t lSampleRate, int16_t nChannels) override;
  void JoinFormat(int32_t& plSampleRate, int16_t& pnChannels) const override;
  void SetOGGQuality(float fQuality) override;
  void SetFLAC(int32_t lCompressionLevel) override;
  void SetOpus(int32_t lBitrateKbps, int32_t lMode, int32_t lComplexity,
               int32_t lApplication) override;

  // The converter's sample hook; the component leaves the samples as they are.
  void Samples(int16_t* intSamples, int32_t datalength, int16_t channels) override;

private:
  // The window in ms, 64 bits wide: a window given in seconds keeps its range.
  struct FileEntry {
    std::string sPath;
    int64_t msFrom;
    int64_t msLen;
  };

  // Unwinds the state of the join that runs, whatever ends it.
  class JoinScope;
  // How a join ended: raised once the join is over.
  struct JoinEnd {
    enum class eKind { Done, Aborted, Error } kind = eKind::Done;
    int32_t lErrNum = 0;
    std::string sText;
    ErrorDetail detail;
  };
  static JoinEnd Failed(int32_t lErrNum, const std::string& sText, ErrorDetail detail = {});
  static JoinEnd Failed(const JoinError& error, ErrorDetail detail = {});

  int32_t OpenSourceFile(const std::string& strFile);
  void OnTimer();
  JoinEnd RunJoin(JoinScope& scope);
  JoinEnd JoinList(JoinScope& scope);
  void RaiseJoinEnd(const JoinEnd& end);
  int32_t JoinOneFile(int32_t lTrack);
  bool DestinationIsASource() const;
  IEncoder* EncoderFor(eJoinTo eTarget) const;
  const cSoundInf& CurrentInfo() const;
  const FileEntry& Entry(int32_t lItem) const;
  void RefuseWhileJoining() const;
  EncWAV& WavEncoder() const;
  EncMP3X& Mp3Encoder() const;
  EncOGG& OggEncoder() const;
  EncWMA& WmaEncoder() const;
  EncAPE& ApeEncoder() const;
  EncFLAC& FlacEncoder() const;
  EncOPUS& OpusEncoder() const;

  // The codec catalogue's reports, raised as this component's events.
  void TagCodecs(const std::string& sTagName) override;
  void TagFormats(const std::string& sTagFormat) override;
  void CatalogueError(int32_t lErrNum, const std::string& sText) override;

  // Calls the host's handler; during a join, whatever it throws leaves the
  // join by a type of its own, so that no handler of the join takes it.
  template <class Call> void CallHost(Call&& call);
  void RaiseProgress(int32_t lTrack, int32_t lPercent);
  void RaiseError(int32_t lErrNum, const std::string& sText, const ErrorDetail& detail = {});
  void RaiseError(const JoinError& error, const ErrorDetail& detail = {});
  // The file layer's reason behind a failure of the output or of a source.
  static ErrorDetail OutputDetail();
  static ErrorDetail SourceDetail(const std::string& sPath);
  // The encoder's reason for its fault, else the file layer's.
  ErrorDetail EncoderDetail() const;
  // An encoder failure ends the join, reported once.
  [[noreturn]] void ReportEncodeFailure(int32_t lResult);
  // Why the target cannot take the join's PCM or its length, if it cannot;
  // msJoin gets the join's length where the target has a limit to check it
  // against, else stays as it was.
  std::optional<JoinEnd> TargetRefusal(const EncoderInput& input, int64_t& msJoin);
  // The length of the list's entries as their headers and windows give it.
  int64_t ListMilliseconds();
  // Keeps that the entry open now stopped short of its header's length.
  void NoteEarlyEnd(int32_t lTrack, const FileEntry& entry, bool bStartInFile);

  std::vector<FileEntry> FileList_;
  std::string Tag_Title_, Tag_Album_, Tag_Artist_, Tag_SongYear_, Tag_Genre_, Tag_Comment_,
      Tag_TrackNumber_;
  eJoinTo JoinTo_ = static_cast<eJoinTo>(0);
  bool WriteWAVHeader_ = false;
  std::string Destination_;
  bool ExactWindows_ = false;
  bool SingleEntryJoins_ = false;
  // 0: the first entry's.
  int32_t JoinRate_ = 0;
  int16_t JoinChannels_ = 0;
  ErrorDetail LastErrorDetail_;

  std::unique_ptr<EncWAV> EncWAV_;
  std::unique_ptr<EncOGG> EncOGG_;
  std::unique_ptr<EncMP3X> EncMP3_;
  std::unique_ptr<EncWMA> EncWMA_;
  std::unique_ptr<EncAPE> EncAPE_;
  std::unique_ptr<EncFLAC> EncFLAC_;
  std::unique_ptr<EncOPUS> EncOPUS_;
  cDecoderRegistry Decoders_;
  cSoundSTRM* CurrentSource_ = nullptr;
  // The last OpenFile failed: no file is current, and Info_* read as empty.
  bool OpenFailed_ = false;
  bool CancelRequested_ = false;
  bool WasCancelled_ = false;

  IHostSite* Site_ = nullptr;
  IAudioJoinEvents* Events_ = nullptr;
  // The one-shot timer may fire after the component is gone.
  std::shared_ptr<cAudioJoin*> TimerTarget_;
  bool TimerArmed_ = false;
  bool Joining_ = false;
  bool ReleasePending_ = false;

  // State of the join that is running, owned by its JoinScope.
  std::unique_ptr<cPCM> Converter_;
  IEncoder* Encoder_ = nullptr;
  int32_t BlockSize_ = 0;
  std::vector<uint8_t> Block_;
  // Entries of the last join that ended early: where, and what the header said.
  std::map<int32_t, std::pair<int32_t, int32_t>> EarlyEnds_;
};

} // namespace trackfuse
