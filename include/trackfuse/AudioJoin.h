#pragma once
// The public interface of the component cAudioJoin. Hosts create it with
// CreateAudioJoin() (Component.h) and reach it only through this class.
//
// Properties are pairs of overloads: Name() reads, Name(value) writes.
// Errors "to the caller" are thrown as ComponentError; failures inside a join
// arrive only as the Error event (their numbers and texts: JoinErrors.h).
//
// A join is over when its final event (Done, Aborted or the Error that ends
// it) is raised: a host may start the next join, change the list or call
// DeInit from inside it. An exception a host's handler throws during a join
// ends the join (the output finished with what was written, the component
// idle) and goes on to the host; no final event follows.

#include <cstdint>
#include <string>
#include <vector>

#include "trackfuse/Events.h"
#include "trackfuse/HostSite.h"
#include "trackfuse/Records.h"
#include "trackfuse/Types.h"

namespace trackfuse {

class IAudioJoin {
public:
  // Ends this reference; the component is destroyed with its last one.
  virtual void Release() = 0;

  // Where the component finds its timer, yield and event receiver. Both stay
  // owned by the host and must outlive the component or be replaced first.
  // Refused (error 5) from JoinAudioFiles until that join has ended.
  virtual void SetHost(IHostSite* pSite, IAudioJoinEvents* pEvents) = 0;

  // List of sources; positions are 1-based.
  virtual void AudioFilesAdd(const std::string& sAudioFile, int32_t lFromSecs,
                             int32_t lLenSecs) = 0;
  virtual int32_t AudioFilesCount() const = 0;
  virtual std::string AudioFilesItem(int32_t lItem, int32_t& plFromSecs,
                                     int32_t& plLenSecs) const = 0;
  virtual void AudioFilesRemove(int32_t lItem) = 0;
  virtual void AudioFilesClear() = 0;

  virtual std::string Tag_Title() const = 0;
  virtual void Tag_Title(const std::string& s) = 0;
  virtual std::string Tag_Album() const = 0;
  virtual void Tag_Album(const std::string& s) = 0;
  virtual std::string Tag_Artist() const = 0;
  virtual void Tag_Artist(const std::string& s) = 0;
  virtual std::string Tag_SongYear() const = 0;
  virtual void Tag_SongYear(const std::string& s) = 0;
  virtual std::string Tag_Genre() const = 0;
  virtual void Tag_Genre(const std::string& s) = 0;
  virtual std::string Tag_Comment() const = 0;
  virtual void Tag_Comment(const std::string& s) = 0;
  virtual std::string Tag_TrackNumber() const = 0;
  virtual void Tag_TrackNumber(const std::string& s) = 0;

  virtual eJoinTo JoinTo() const = 0;
  virtual void JoinTo(eJoinTo e) = 0;
  virtual void WriteWAVHeader(VBOOL b) = 0;

  // Describe the file opened last by OpenFile (or by a join). After an
  // OpenFile that failed, no file is current: 0 (and no tags) until the next
  // one opens; before any, and after DeInit, they throw error 91.
  virtual int32_t Info_Bitrate() const = 0;
  virtual int32_t Info_BitsPerSample() const = 0;
  virtual int32_t Info_Duration() const = 0; // milliseconds
  virtual int32_t Info_Samplerate() const = 0;
  virtual int16_t Info_Channels() const = 0;

  // Stops the join at its next block; a join stopped before its last entry
  // ends with Aborted, whichever event or yield the call came in.
  virtual void Cancel() = 0;
  // A join whose destination is one of its sources, by any name (links
  // too), ends with Error 6 before it writes anything.
  virtual void Destination(const std::string& s) = 0;

  // Target settings.
  virtual void SetMP3(MP3_Properties& MP3Properties) = 0;
  virtual void SetAPE(int32_t lCompressionLevel) = 0;
  virtual std::vector<std::string> WMACodecs() = 0;
  virtual std::vector<std::string> WMACodecFormats(int32_t lCodecIndex) = 0;
  virtual int32_t WMACodecsX() = 0;
  virtual std::string WMACodecXVal(int32_t lIndex) = 0;
  virtual int32_t WMACodecsFormatsX(int32_t lCodecIndex) = 0;
  virtual std::string WMACodecFormatXVal(int32_t lCodecIndex, int32_t lFormatIndex) = 0;
  // True when lCodec and lFormat name a format of WMACodecs() and
  // WMACodecFormats(); false, with the selection unchanged, when either is
  // out of range.
  virtual VBOOL SetWMA(WMA_Properties& WMAProperties) = 0;
  virtual void SetWAV(WAV_Properties& WAVProperties) = 0;
  virtual void SetACM(const std::string& sTag, const std::string& sFormat) = 0;
  virtual void SetOGG(OGG_Properties& OGGProperties) = 0;

  virtual int32_t Init() = 0;
  virtual void CloseFile() = 0;
  virtual int32_t OpenFile(const std::string& strFile) = 0;
  // Arms the timer the join starts from and returns. Called again before
  // the timer fires it does nothing; during the join it is refused (error 5).
  virtual void JoinAudioFiles() = 0;
  virtual int32_t DeInit() = 0;
  virtual std::string SecondsAsTimeString(int32_t lSeconds) const = 0;

  // Codec catalogue.
  virtual int32_t GetTags(int32_t lFormatTag, int32_t lSamplesPerSec, int32_t lChannels,
                          int32_t lBitsPerSample, eTagsMode eTagMode) = 0;
  virtual std::string GetTagInfo(const std::string& sTagName) = 0;
  virtual int32_t GetFormatsByTag(const std::string& sTagsName) = 0;

  // Plain-argument twins of the setting methods.
  virtual void SetMP3Vals(int32_t ABRBitrate, int32_t Bitrate, VBOOL CopyrightBit,
                          VBOOL ErrorProtection, MPEGMode Mode, VBOOL OriginalBit,
                          int32_t SampleRate, int32_t Quality, VBOOL StrictISO, VBRMode VBR,
                          VBOOL VBRForceMinBitrate, int32_t VBRMinBitrate, int32_t VBRMaxBitrate,
                          int32_t VBRQuality, VBOOL WriteVBRTag) = 0;
  virtual void SetWAVVals(int32_t lSampleRate, int16_t nChannels, int16_t nBitsPerSample) = 0;
  virtual VBOOL SetWMAVals(int32_t lCodec, int32_t lFormat) = 0;
  virtual void SetOGGVals(int32_t lMode, int32_t lBitrateNominal, int32_t lQuality) = 0;

  // Strings of the tags the file opened last carries (name, value), in order.
  virtual std::vector<std::pair<std::string, std::string>> Info_Tags() const = 0;

  // Off by default: an entry's window ends on the first block after the
  // decoder's read position passes lFromSecs + lLenSecs. On: every entry
  // delivers exactly lLenSecs seconds of frames from exactly lFromSecs (or
  // up to its end), with the same events; its percentages count the frames
  // delivered. Either way a start at or past the end is ignored and the
  // whole file joined.
  virtual VBOOL ExactWindows() const = 0;
  virtual void ExactWindows(VBOOL b) = 0;

  // What lies behind the Error event raised last, for hosts that show more
  // than its number and text; both fields empty when nothing more is known.
  // Read it inside the Error event or before the next join.
  virtual ErrorDetail LastErrorDetail() const = 0;

  // The format code of the samples the file opened last delivers, as its
  // format record names it: 1 for PCM, 6 for A-law, 0x11 for IMA ADPCM, ...
  virtual int32_t Info_FormatTag() const = 0;

  // Every MP3 setting exactly as the record holds it, zeros and a false
  // WriteVBRTag included: what SetMP3 cannot ask for (quality 0, VBR quality
  // 0, no VBR header, no bit-rate limits), as a whole.
  virtual void SetMP3Exact(const MP3_Properties& MP3Properties) = 0;

  // Whether entry lItem (1-based) of the last join ended before its header
  // said: its audio stopped at plEndedMs while the header claims plClaimedMs
  // (a file cut short, or cut while the join read it). The entry still ends
  // quietly and the join goes on; known from that entry's last Progress(n,
  // 100) until the next join starts.
  virtual bool EntryEndedEarly(int32_t lItem, int32_t& plEndedMs, int32_t& plClaimedMs) const = 0;

  // Off by default: a join of fewer than two entries ends with Error(1, "Nothing to join."). On: a
  // join of one entry converts (and cuts) it to the target like any join.
  virtual VBOOL SingleEntryJoins() const = 0;
  virtual void SingleEntryJoins(VBOOL b) = 0;

  // AudioFilesAdd with the window in milliseconds (msLen 0: to the end). The entry's output starts
  // exactly at frame floor(msFrom * rate / 1000) in either window mode; with ExactWindows on it
  // holds exactly round(msLen * rate / 1000) frames (rate: the join's output rate). A start at or
  // past the end is ignored as for AudioFilesAdd. AudioFilesItem gives such an entry in whole
  // seconds (down).
  virtual void AudioFilesAddMs(const std::string& sAudioFile, int32_t msFrom, int32_t msLen) = 0;
  virtual std::string AudioFilesItemMs(int32_t lItem, int32_t& pmsFrom, int32_t& pmsLen) const = 0;

  // The sample rate and channel count every entry is converted to, for every target; 0 (the
  // default) takes the first entry's, as before, and a negative value changes nothing. The width
  // rule is unchanged. A target's limits are checked against this format before anything is
  // written. Read it through a const reference (std::as_const): on a non-const one, two
  // variables as arguments pick the setter.
  virtual void JoinFormat(int32_t lSampleRate, int16_t nChannels) = 0;
  virtual void JoinFormat(int32_t& plSampleRate, int16_t& pnChannels) const = 0;

  // The Ogg Vorbis quality on oggenc's -q scale, 0 to 10 with a fraction (6.5 as oggenc -q 6.5);
  // SetOGG/SetOGGVals take whole steps only. Selects quality mode. Out of range is ignored, as
  // SetOGGVals ignores it.
  virtual void SetOGGQuality(float fQuality) = 0;

  // The Opus target's settings: the bit rate in kbit/s, 6 to 512 (0, the default: as opusenc
  // chooses, 96 for stereo and 64 for mono, less below 44.1 kHz); lMode 0 VBR (the default), 1
  // constrained VBR, 2 hard CBR; lComplexity 0 to 10 (default 10); lApplication 0 audio (the
  // default), 1 voice, 2 low delay. A value out of range leaves that setting as it was.
  virtual void SetOpus(int32_t lBitrateKbps, int32_t lMode, int32_t lComplexity,
                       int32_t lApplication) = 0;

  // The FLAC compression level, libFLAC's 0 (fastest) to 8; 5 until set. Out of range is
  // ignored, as SetAPE ignores it.
  virtual void SetFLAC(int32_t lCompressionLevel) = 0;

protected:
  ~IAudioJoin() = default;
};

} // namespace trackfuse
