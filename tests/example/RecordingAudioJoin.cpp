/*
 * Holds the recording half of the class: each method first appends a line of text to the shared
 * list and then passes the same arguments to the real component, returning its result where there
 * is one. Because the line is written first, a call that throws in the component is still on
 * record, and a struct passed by reference is noted as the caller filled it. Tests read the list
 * back by prefix, so the name at the start of each line is what they match on.
 */
#include "tests/example/RecordingAudioJoin.h"

#include <sstream>

namespace trackfuse::test {

namespace {

// The values in order, separated by spaces, after the call's name.
template <class... Values> std::string Call(const char* szName, const Values&... values) {
  // Values go through a stream, so callers cast enums to int to have the number written. With no
  // values the text is the bare name.
  std::ostringstream text;
  text << szName;
  ((text << ' ' << values), ...);
  return text.str();
}

} // namespace

// Keeps the order in which the calls were made, so a test can check sequence as well as presence.
// Prefixes are case-sensitive: "Set" finds "SetWAV 44100 2 16", "set" does not.
std::vector<std::string>
RecordingAudioJoin::CallsStartingWith(std::initializer_list<const char*> prefixes) const {
  std::vector<std::string> found;
  for (const std::string& call : calls)
    for (const char* szPrefix : prefixes)
      if (call.rfind(szPrefix, 0) == 0) {
        found.push_back(call);
        // A call that matches two prefixes, such as "Set" and "SetWAV", is listed once.
        break;
      }
  return found;
}

void RecordingAudioJoin::JoinTo(eJoinTo e) {
  calls.push_back(Call("JoinTo", static_cast<int>(e)));
  real_->JoinTo(e);
}

void RecordingAudioJoin::Cancel() {
  calls.push_back("Cancel");
  real_->Cancel();
}

// Writes each value with its field's name, unlike the other setters, because fifteen bare numbers
// in a row could not be told apart in a failed test.
void RecordingAudioJoin::SetMP3(MP3_Properties& m) {
  std::ostringstream text;
  text << "SetMP3 ABRBitrate=" << m.ABRBitrate << " Bitrate=" << m.Bitrate
       << " CopyrightBit=" << m.CopyrightBit << " ErrorProtection=" << m.ErrorProtection
       << " Mode=" << m.Mode << " OriginalBit=" << m.OriginalBit << " SampleRate=" << m.SampleRate
       << " Quality=" << m.Quality << " StrictISO=" << m.StrictISO << " VBR=" << m.VBR
       << " VBRForceMinBitrate=" << m.VBRForceMinBitrate << " VBRMinBitrate=" << m.VBRMinBitrate
       << " VBRMaxBitrate=" << m.VBRMaxBitrate << " VBRQuality=" << m.VBRQuality
       << " WriteVBRTag=" << m.WriteVBRTag;
  calls.push_back(text.str());
  real_->SetMP3(m);
}

void RecordingAudioJoin::SetFLAC(int32_t lLevel) {
  calls.push_back(Call("SetFLAC", lLevel));
  real_->SetFLAC(lLevel);
}

void RecordingAudioJoin::SetAPE(int32_t lLevel) {
  calls.push_back(Call("SetAPE", lLevel));
  real_->SetAPE(lLevel);
}

VBOOL RecordingAudioJoin::SetWMA(WMA_Properties& wma) {
  calls.push_back(Call("SetWMA", wma.lCodec, wma.lFormat));
  return real_->SetWMA(wma);
}

void RecordingAudioJoin::SetWAV(WAV_Properties& wav) {
  // As the window handed it over: the component writes its defaults back.
  calls.push_back(Call("SetWAV", wav.lSampleRate, wav.nChannels, wav.nBitsPerSample));
  real_->SetWAV(wav);
}

void RecordingAudioJoin::SetACM(const std::string& sTag, const std::string& sFormat) {
  // The bar keeps tag and format apart, as either name may contain spaces.
  calls.push_back("SetACM " + sTag + " | " + sFormat);
  real_->SetACM(sTag, sFormat);
}

void RecordingAudioJoin::SetOGG(OGG_Properties& ogg) {
  // Only these three fields are written down; the whole struct still reaches the component.
  calls.push_back(Call("SetOGG", static_cast<int>(ogg.eMode), ogg.lBitrateNominal, ogg.lQuality));
  real_->SetOGG(ogg);
}

void RecordingAudioJoin::SetOpus(int32_t lBitrateKbps, int32_t lMode, int32_t lComplexity,
                                 int32_t lApplication) {
  calls.push_back(Call("SetOpus", lBitrateKbps, lMode, lComplexity, lApplication));
  real_->SetOpus(lBitrateKbps, lMode, lComplexity, lApplication);
}

int32_t RecordingAudioJoin::Init() {
  calls.push_back("Init");
  return real_->Init();
}

int32_t RecordingAudioJoin::DeInit() {
  calls.push_back("DeInit");
  return real_->DeInit();
}

int32_t RecordingAudioJoin::GetTags(int32_t lFormatTag, int32_t lSamplesPerSec, int32_t lChannels,
                                    int32_t lBitsPerSample, eTagsMode eTagMode) {
  calls.push_back(Call("GetTags", lFormatTag, lSamplesPerSec, lChannels, lBitsPerSample,
                       static_cast<int>(eTagMode)));
  return real_->GetTags(lFormatTag, lSamplesPerSec, lChannels, lBitsPerSample, eTagMode);
}

} // namespace trackfuse::test
