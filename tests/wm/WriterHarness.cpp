/*
 * Drives the writer interfaces for the tests, from listing the formats to a finished file.
 * AllListedFormats collects codec and format indexes, and WriteWma takes such a pair to
 * PreparedWriter, which builds a profile with one stream and sets the output file and the PCM
 * input format. WriteWma then adds the texts, begins, sends the samples block by block and ends,
 * in that order. Setup failures are reported to gtest at once, while the results from BeginWriting
 * onwards are returned in WriteRun for the caller to judge.
 */
#include "tests/wm/WriterHarness.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cctype>
#include <vector>

#include "platform/common/Unicode.h"

namespace trackfuse::wm::test {

namespace {

std::string Utf8Of(const char16_t* text) { return Utf8FromUtf16(text); }

// "44 kHz" means 44100 Hz; the other rates are whole kHz.
uint32_t RateFromKhz(uint32_t khz) {
  // The descriptions drop the fraction, so multiplying would turn 44 into 44000.
  switch (khz) {
  case 44:
    return 44100;
  case 22:
    return 22050;
  case 11:
    return 11025;
  default:
    return khz * 1000;
  }
}

// The digit in the codec's name decides, with 2 looked for first. A name with neither digit gives
// an empty string, which matches no encoder.
std::string EncoderOf(const std::string& codecName) {
  if (codecName.find('2') != std::string::npos) return "wmav2";
  if (codecName.find('1') != std::string::npos) return "wmav1";
  return "";
}

} // namespace

// Failures here are not fatal, since ASSERT cannot be used in a function that returns a value.
// Callers must therefore test the pointer. It holds its own reference, so it outlives the local
// manager.
WmPtr<IWMCodecInfo2> CodecInfo() {
  WmPtr<IWMProfileManager> manager;
  WmPtr<IWMCodecInfo2> info;
  EXPECT_EQ(WMCreateProfileManager(manager.put()), S_OK);
  if (manager) {
    EXPECT_EQ(manager->QueryInterface(IID_IWMCodecInfo2, info.put_void()), S_OK);
  }
  return info;
}

// A codec or format whose calls fail is left out, so the list can be shorter than the counts, or
// empty.
std::vector<ListedFormat> AllListedFormats() {
  std::vector<ListedFormat> all;
  auto info = CodecInfo();
  uint32_t nCodecs = 0;
  if (!info || info->GetCodecInfoCount(WMMEDIATYPE_Audio, &nCodecs) != S_OK) return all;
  for (uint32_t c = 0; c < nCodecs; ++c) {
    char16_t name[256];
    uint32_t cchName = 256;
    uint32_t nFormats = 0;
    if (info->GetCodecName(WMMEDIATYPE_Audio, c, name, &cchName) != S_OK ||
        info->GetCodecFormatCount(WMMEDIATYPE_Audio, c, &nFormats) != S_OK)
      continue;
    for (uint32_t f = 0; f < nFormats; ++f) {
      char16_t desc[256];
      // The length is both input and output, so it is set to the full buffer size again for each
      // format.
      uint32_t cchDesc = 256;
      WmPtr<IWMStreamConfig> config;
      // The indexes are stored as the API counts them, so entries left out do not shift the
      // others.
      ListedFormat listed{c, f, EncoderOf(Utf8Of(name)), "", 0, 0, 0};
      if (info->GetCodecFormatDesc(WMMEDIATYPE_Audio, c, f, config.put(), desc, &cchDesc) != S_OK ||
          !config || config->GetBitrate(&listed.bitrate) != S_OK)
        continue;
      listed.description = Utf8Of(desc);
      unsigned kbps = 0, khz = 0;
      char layout[16] = {};
      // "128 kbps, 44 kHz, stereo" gives 128, 44 and "stereo", hence 44100 Hz and 2 channels. The
      // width of 15 leaves room for the NUL. If one part does not match, rate and channels stay 0.
      // The bitrate comes from the configuration, not from this text.
      if (std::sscanf(listed.description.c_str(), "%u kbps, %u kHz, %15s", &kbps, &khz, layout) ==
          3) {
        listed.sampleRate = RateFromKhz(khz);
        listed.channels = std::string(layout) == "mono" ? 1 : 2;
      }
      all.push_back(listed);
    }
  }
  return all;
}

// gtest takes only letters, digits and underscores in these names. "wmav2" with "128 kbps, 44 kHz,
// stereo" becomes wmav2_128_kbps_44_kHz_stereo.
std::string TestNameOf(const ListedFormat& format) {
  std::string name = format.encoder + "_" + format.description;
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  std::string squeezed;
  // A comma and the space after it have become two underscores; a run is reduced to one.
  for (char ch : name)
    if (!(ch == '_' && !squeezed.empty() && squeezed.back() == '_')) squeezed += ch;
  return squeezed;
}

WmPtr<IWMWriter> PreparedWriter(const std::string& sPath, uint32_t codecIndex, uint32_t formatIndex,
                                const PcmInput& input) {
  WmPtr<IWMProfileManager> manager;
  WmPtr<IWMCodecInfo2> info;
  WmPtr<IWMStreamConfig> config;
  WmPtr<IWMProfile> profile;
  WmPtr<IWMWriter> writer;
  // The chain stops at the first failure, and its order matters: the stream needs a number before
  // the profile takes it, and the profile needs its stream before the writer gets it.
  if (WMCreateProfileManager(manager.put()) != S_OK ||
      manager->QueryInterface(IID_IWMCodecInfo2, info.put_void()) != S_OK ||
      info->GetCodecFormat(WMMEDIATYPE_Audio, codecIndex, formatIndex, config.put()) != S_OK ||
      config->SetStreamNumber(1) != S_OK ||
      manager->CreateEmptyProfile(WMT_VER_9_0, profile.put()) != S_OK ||
      profile->AddStream(config.get()) != S_OK || WMCreateWriter(nullptr, writer.put()) != S_OK ||
      writer->SetProfile(profile.get()) != S_OK ||
      writer->SetOutputFilename(Utf16FromUtf8(sPath).c_str()) != S_OK) {
    ADD_FAILURE() << "writer setup failed";
    return {};
  }
  // The first listed input with the wanted format in its place, as the
  // encoder sets it: the writer takes any PCM within its range.
  WmPtr<IWMInputMediaProps> props;
  // The first GetMediaType call, with a null pointer, only asks for the size.
  uint32_t cbType = 0;
  if (writer->GetInputFormat(0, 0, props.put()) == S_OK &&
      props->GetMediaType(nullptr, &cbType) == S_OK) {
    // The structure holds pointers, so the buffer is made of 64-bit words to be aligned for it.
    // The size is rounded up: 89 bytes take 12 words.
    std::vector<uint64_t> buffer((cbType + 7) / 8);
    auto* type = reinterpret_cast<WM_MEDIA_TYPE*>(buffer.data());
    WAVEFORMATEX wfx{WAVE_FORMAT_PCM,
                     input.channels,
                     input.rate,
                     input.rate * input.BlockAlign(),
                     static_cast<uint16_t>(input.BlockAlign()),
                     input.bits,
                     0};
    // The format block must be large enough for the copy, or memcpy would write past it.
    if (props->GetMediaType(type, &cbType) == S_OK && type->cbFormat >= sizeof wfx) {
      std::memcpy(type->pbFormat, &wfx, sizeof wfx);
      // Changing props alone does not reach the writer; SetInputProps hands the new format over.
      if (props->SetMediaType(type) == S_OK && writer->SetInputProps(0, props.get()) == S_OK)
        return writer;
    }
  }
  ADD_FAILURE() << "no input format for " << input.rate << " Hz, " << input.channels << " ch, "
                << input.bits << " bits";
  return {};
}

// Stream 0 addresses the file as a whole. The size is in bytes and includes the NUL: "1987" takes
// 2 * 4 + 2 = 10.
HRESULT AddText(IWMWriter& writer, const std::u16string& name, const std::u16string& text) {
  WmPtr<IWMHeaderInfo3> header;
  const HRESULT hr = writer.QueryInterface(IID_IWMHeaderInfo3, header.put_void());
  if (hr != S_OK) return hr;
  uint16_t index = 0;
  return header->AddAttribute(0, name.c_str(), &index, WMT_TYPE_STRING, 0,
                              reinterpret_cast<const uint8_t*>(text.c_str()),
                              static_cast<uint32_t>(2 * text.size() + 2));
}

// cbBlock must not be 0, or the loop would never advance. Empty input writes nothing and returns
// S_OK; the first failing call ends the run with its result.
HRESULT WriteBlocks(IWMWriter& writer, const Bytes& pcm, uint32_t cbBlock) {
  uint64_t time = 0;
  for (size_t at = 0; at < pcm.size(); at += cbBlock) {
    // The last block takes what is left: 10000 bytes in blocks of 4096 go out as 4096, 4096 and
    // 1808.
    const auto cb = static_cast<uint32_t>(std::min<size_t>(cbBlock, pcm.size() - at));
    WmPtr<INSSBuffer> sample;
    uint8_t* pb = nullptr;
    HRESULT hr = writer.AllocateSample(cb, sample.put());
    if (hr != S_OK) return hr;
    if ((hr = sample->GetBuffer(&pb)) != S_OK) return hr;
    std::memcpy(pb, pcm.data() + at, cb);
    if ((hr = writer.WriteSample(0, time, 0, sample.get())) != S_OK) return hr;
    time += cb;
  }
  return S_OK;
}

WriteRun WriteWma(const std::string& sPath, uint32_t codecIndex, uint32_t formatIndex,
                  const PcmInput& input, const Bytes& pcm, const TextAttributes& texts) {
  WriteRun run;
  auto writer = PreparedWriter(sPath, codecIndex, formatIndex, input);
  // PreparedWriter has already reported the failure, so the run goes back with its initial values.
  if (!writer) return run;
  // Texts go in before BeginWriting because they belong to the file's header.
  for (const auto& [name, text] : texts)
    EXPECT_EQ(AddText(*writer.get(), name, text), S_OK);
  run.begin = writer->BeginWriting();
  if (run.begin != S_OK) return run;
  run.write = WriteBlocks(*writer.get(), pcm);
  // Called even when a block failed, so the writer is still ended and both results can be checked.
  run.end = writer->EndWriting();
  return run;
}

// Title, Author and Description belong to the Content Description Object, the WM/ names to the
// extended one, so both are exercised. Year and track number are passed as text too.
TextAttributes SevenTexts() {
  return {
      {u"Author", Utf16FromUtf8("Ærøskøbing Brass Band")},
      {u"WM/AlbumTitle", Utf16FromUtf8("Sånger från Öland")},
      {u"Title", Utf16FromUtf8("Żółć — 東京")},
      {u"WM/Year", u"1987"},
      {u"WM/TrackNumber", u"7"},
      {u"WM/Genre", Utf16FromUtf8("Música Popular")},
      {u"Description", Utf16FromUtf8("Ça va? Größe ≠ 大きさ")},
  };
}

} // namespace trackfuse::wm::test
