/*
 * Lets a test drive the window with a component whose setup it can inspect afterwards. Plain
 * pass-through methods are defined here, while those that also write to the list are only declared
 * and have their bodies in the source file. Events do not come back through this class, since the
 * host and the event sink are handed to the inner component itself. Whatever is passed on without
 * a record has to be checked by its effect, for instance through the entry count or the file
 * written.
 */
#pragma once
// The real component behind a recorder: every call goes through to it, and
// the calls that set a join up are written down with their arguments
// ("JoinTo 3", "SetWAV 44100 2 16", "GetTags 1 8000 1 16 1048576"), so a
// test sees what the window asked for and the component's effect both.

#include <initializer_list>
#include <string>
#include <vector>

#include "trackfuse/Component.h"

namespace trackfuse::test {

// A pure virtual method added to the interface needs a forward here too, or the class can no
// longer be created. Forward it plainly unless a test has to see the call.
class RecordingAudioJoin final : public IAudioJoin {
public:
  // Each recorder makes a component of its own, so entries, tags and settings do not carry over
  // from one recorder to the next.
  RecordingAudioJoin() : real_(CreateAudioJoin()) {}
  ~RecordingAudioJoin() = default;
  // Not copyable: a recorder and its list belong to one component, and a copy would split the
  // record from what it describes.
  RecordingAudioJoin(const RecordingAudioJoin&) = delete;
  RecordingAudioJoin& operator=(const RecordingAudioJoin&) = delete;

  // The calls recorded whose text starts with one of the prefixes.
  std::vector<std::string> CallsStartingWith(std::initializer_list<const char*> prefixes) const;
  // Oldest call first, and never emptied by this class. It is public so that a test can append
  // marks of its own, as the closing test does with "close asked", and compare their place with
  // that of the real calls.
  std::vector<std::string> calls;

  // Deliberately not passed on: the inner component lives as long as the recorder, so a test can
  // still question it after the window has let go of it.
  void Release() override {} // the test owns it
  // The component calls the site and the event sink directly, so events reach the window without a
  // trace in the list.
  void SetHost(IHostSite* pSite, IAudioJoinEvents* pEvents) override {
    real_->SetHost(pSite, pEvents);
  }

  // Leaves no record; AudioFilesCount and AudioFilesItem show the outcome.
  void AudioFilesAdd(const std::string& s, int32_t lFrom, int32_t lLen) override {
    real_->AudioFilesAdd(s, lFrom, lLen);
  }
  int32_t AudioFilesCount() const override { return real_->AudioFilesCount(); }
  // The component fills plFrom and plLen; the recorder passes the references through untouched.
  std::string AudioFilesItem(int32_t lItem, int32_t& plFrom, int32_t& plLen) const override {
    return real_->AudioFilesItem(lItem, plFrom, plLen);
  }
  void AudioFilesRemove(int32_t lItem) override { real_->AudioFilesRemove(lItem); }
  void AudioFilesClear() override { real_->AudioFilesClear(); }

  std::string Tag_Title() const override { return real_->Tag_Title(); }
  void Tag_Title(const std::string& s) override { real_->Tag_Title(s); }
  std::string Tag_Album() const override { return real_->Tag_Album(); }
  void Tag_Album(const std::string& s) override { real_->Tag_Album(s); }
  std::string Tag_Artist() const override { return real_->Tag_Artist(); }
  void Tag_Artist(const std::string& s) override { real_->Tag_Artist(s); }
  std::string Tag_SongYear() const override { return real_->Tag_SongYear(); }
  void Tag_SongYear(const std::string& s) override { real_->Tag_SongYear(s); }
  std::string Tag_Genre() const override { return real_->Tag_Genre(); }
  void Tag_Genre(const std::string& s) override { real_->Tag_Genre(s); }
  std::string Tag_Comment() const override { return real_->Tag_Comment(); }
  void Tag_Comment(const std::string& s) override { real_->Tag_Comment(s); }
  std::string Tag_TrackNumber() const override { return real_->Tag_TrackNumber(); }
  void Tag_TrackNumber(const std::string& s) override { real_->Tag_TrackNumber(s); }

  eJoinTo JoinTo() const override { return real_->JoinTo(); }
  // Only the setter is recorded. Reading the target through the overload above leaves no line, so
  // the list shows changes and not queries.
  void JoinTo(eJoinTo e) override;
  void WriteWAVHeader(VBOOL b) override { real_->WriteWAVHeader(b); }

  int32_t Info_Bitrate() const override { return real_->Info_Bitrate(); }
  int32_t Info_BitsPerSample() const override { return real_->Info_BitsPerSample(); }
  int32_t Info_Duration() const override { return real_->Info_Duration(); }
  int32_t Info_Samplerate() const override { return real_->Info_Samplerate(); }
  int16_t Info_Channels() const override { return real_->Info_Channels(); }

  void Cancel() override;
  // Not recorded, so a test learns the destination from the file that appears and not from the
  // list.
  void Destination(const std::string& s) override { real_->Destination(s); }

  // Takes a reference that is not const, like the interface, so the component can write back into
  // the caller's struct.
  void SetMP3(MP3_Properties& mp3) override;
  void SetAPE(int32_t lLevel) override;
  void SetFLAC(int32_t lLevel) override;
  std::vector<std::string> WMACodecs() override { return real_->WMACodecs(); }
  std::vector<std::string> WMACodecFormats(int32_t c) override { return real_->WMACodecFormats(c); }
  int32_t WMACodecsX() override { return real_->WMACodecsX(); }
  std::string WMACodecXVal(int32_t i) override { return real_->WMACodecXVal(i); }
  int32_t WMACodecsFormatsX(int32_t c) override { return real_->WMACodecsFormatsX(c); }
  std::string WMACodecFormatXVal(int32_t c, int32_t f) override {
    return real_->WMACodecFormatXVal(c, f);
  }
  VBOOL SetWMA(WMA_Properties& wma) override;
  void SetWAV(WAV_Properties& wav) override;
  void SetACM(const std::string& sTag, const std::string& sFormat) override;
  void SetOGG(OGG_Properties& ogg) override;

  int32_t Init() override;
  void CloseFile() override { real_->CloseFile(); }
  int32_t OpenFile(const std::string& s) override { return real_->OpenFile(s); }
  // The start of the join itself is not in the list; the recorded Init, Cancel and DeInit are the
  // marks around it.
  void JoinAudioFiles() override { real_->JoinAudioFiles(); }
  int32_t DeInit() override;
  std::string SecondsAsTimeString(int32_t l) const override {
    return real_->SecondsAsTimeString(l);
  }

  int32_t GetTags(int32_t lFormatTag, int32_t lSamplesPerSec, int32_t lChannels,
                  int32_t lBitsPerSample, eTagsMode eTagMode) override;
  std::string GetTagInfo(const std::string& s) override { return real_->GetTagInfo(s); }
  int32_t GetFormatsByTag(const std::string& s) override { return real_->GetFormatsByTag(s); }

  // The setters that take loose values go straight to the component and leave no line, although
  // their names start with "Set". An empty answer to the prefix "Set" therefore speaks only for
  // the recorded ones. The fifteen arguments are passed by position, so their order here must stay
  // that of the interface; several share a type, and the compiler would not notice a swap.
  void SetMP3Vals(int32_t a, int32_t b, VBOOL c, VBOOL d, MPEGMode e, VBOOL f, int32_t g, int32_t h,
                  VBOOL i, VBRMode j, VBOOL k, int32_t l, int32_t m, int32_t n, VBOOL o) override {
    real_->SetMP3Vals(a, b, c, d, e, f, g, h, i, j, k, l, m, n, o);
  }
  void SetWAVVals(int32_t r, int16_t c, int16_t b) override { real_->SetWAVVals(r, c, b); }
  VBOOL SetWMAVals(int32_t c, int32_t f) override { return real_->SetWMAVals(c, f); }
  void SetOGGVals(int32_t m, int32_t b, int32_t q) override { real_->SetOGGVals(m, b, q); }

  std::vector<std::pair<std::string, std::string>> Info_Tags() const override {
    return real_->Info_Tags();
  }
  VBOOL ExactWindows() const override { return real_->ExactWindows(); }
  void ExactWindows(VBOOL b) override { real_->ExactWindows(b); }
  ErrorDetail LastErrorDetail() const override { return real_->LastErrorDetail(); }
  int32_t Info_FormatTag() const override { return real_->Info_FormatTag(); }
  // Not recorded either. The struct is const here, so nothing can be written back through it as
  // SetMP3 allows.
  void SetMP3Exact(const MP3_Properties& mp3) override { real_->SetMP3Exact(mp3); }
  // Both times come back through the references, and the result is the component's own answer for
  // that entry.
  bool EntryEndedEarly(int32_t lItem, int32_t& plEndedMs, int32_t& plClaimedMs) const override {
    return real_->EntryEndedEarly(lItem, plEndedMs, plClaimedMs);
  }
  VBOOL SingleEntryJoins() const override { return real_->SingleEntryJoins(); }
  void SingleEntryJoins(VBOOL b) override { real_->SingleEntryJoins(b); }
  // Counterpart of AudioFilesAdd with start and length in milliseconds; it is not recorded either.
  void AudioFilesAddMs(const std::string& s, int32_t msFrom, int32_t msLen) override {
    real_->AudioFilesAddMs(s, msFrom, msLen);
  }
  std::string AudioFilesItemMs(int32_t lItem, int32_t& pmsFrom, int32_t& pmsLen) const override {
    return real_->AudioFilesItemMs(lItem, pmsFrom, pmsLen);
  }
  void JoinFormat(int32_t r, int16_t c) override { real_->JoinFormat(r, c); }
  void JoinFormat(int32_t& r, int16_t& c) const override { real_->JoinFormat(r, c); }
  void SetOGGQuality(float q) override { real_->SetOGGQuality(q); }
  // Recorded, unlike SetOGGQuality above, as "SetOpus" and the four numbers in this order.
  void SetOpus(int32_t lBitrateKbps, int32_t lMode, int32_t lComplexity,
               int32_t lApplication) override;

private:
  // Set in the constructor and used without a check by the forwarding methods, so it must never be
  // empty. It is destroyed with the recorder, which therefore has to outlive the window that calls
  // it.
  AudioJoinPtr real_;
};

} // namespace trackfuse::test
