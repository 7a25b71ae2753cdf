// The profile manager's codec lists, profiles and stream configurations.

#include <gtest/gtest.h>

#include <set>

#include "tests/support/PcmSamples.h"
#include "tests/wm/WriterHarness.h"

namespace trackfuse::wm::test {
namespace {

// {6BA2FDDC-8E4C-4B82-9ECC-0DF3C8A4A6C9}: any type but audio.
constexpr GUID kOtherType = {
    0x6BA2FDDC, 0x8E4C, 0x4B82, {0x9E, 0xCC, 0x0D, 0xF3, 0xC8, 0xA4, 0xA6, 0xC9}};

// Count, order and uniqueness are rules within one codec's list, so the flat list is first split
// by codec index. The order inside each codec is kept, because formats are appended as they were
// listed.
TEST(WriterCodecListTest, WmaEncodersWithAFewDozenFormatsInTheSdkOrder) {
  const auto formats = AllListedFormats();
  ASSERT_FALSE(formats.empty());
  EXPECT_EQ(formats.front().encoder, "wmav2");
  std::map<uint32_t, std::vector<ListedFormat>> byCodec;
  for (const ListedFormat& f : formats)
    byCodec[f.codecIndex].push_back(f);
  for (const auto& [codec, list] : byCodec) {
    EXPECT_GE(list.size(), 20u);
    EXPECT_LE(list.size(), 40u);
    std::set<std::string> descriptions;
    for (size_t i = 0; i < list.size(); ++i) {
      const ListedFormat& f = list[i];
      // insert gives false in second when the text is already in the set, so this fails on a
      // repeated description.
      EXPECT_TRUE(descriptions.insert(f.description).second) << f.description;
      // The text up to the first comma must state the bitrate in whole kbps: 128000 has to read
      // "128 kbps".
      EXPECT_EQ(std::to_string(f.bitrate / 1000) + " kbps",
                f.description.substr(0, f.description.find(',')));
      EXPECT_GE(f.bitrate, 24000u);
      // The first format has no predecessor to compare with, but the checks above still apply to
      // it.
      if (i == 0) continue;
      const ListedFormat& p = list[i - 1];
      // Highest bitrate first, then higher rates, then stereo.
      EXPECT_TRUE(
          p.bitrate > f.bitrate ||
          (p.bitrate == f.bitrate && (p.sampleRate > f.sampleRate ||
                                      (p.sampleRate == f.sampleRate && p.channels > f.channels))))
          << p.description << " before " << f.description;
    }
    // The common rates, mono and stereo, all there.
    for (const auto& layout : trackfuse::test::CommonRatesMonoAndStereo())
      EXPECT_TRUE(std::any_of(list.begin(), list.end(), [&](const ListedFormat& f) {
        // Any bitrate will do; only the rate and the channel count have to match.
        return f.sampleRate == layout.rate && f.channels == layout.channels;
      })) << trackfuse::test::NameOf(layout);
  }
}

// A null buffer asks for the length, a short one fails but still reports the length needed, and
// one of the right size is filled. Lengths count characters, the closing NUL included.
TEST(WriterCodecListTest, LengthProtocolOfNamesAndDescriptions) {
  auto info = CodecInfo();
  ASSERT_TRUE(info);
  uint32_t cch = 0;
  ASSERT_EQ(info->GetCodecName(WMMEDIATYPE_Audio, 0, nullptr, &cch), S_OK);
  // The name has 21 characters, so 22 are reported.
  EXPECT_EQ(cch, std::u16string(u"Windows Media Audio 2").size() + 1);
  char16_t shortBuffer[4];
  uint32_t cchShort = 4;
  EXPECT_EQ(info->GetCodecName(WMMEDIATYPE_Audio, 0, shortBuffer, &cchShort), ASF_E_BUFFERTOOSMALL);
  EXPECT_EQ(cchShort, cch);
  // Filled with spaces, so the NUL compared below must have been written by the call.
  std::u16string name(cch, u' ');
  ASSERT_EQ(info->GetCodecName(WMMEDIATYPE_Audio, 0, name.data(), &cch), S_OK);
  EXPECT_EQ(name, std::u16string(u"Windows Media Audio 2") + u'\0');

  uint32_t cchDesc = 0;
  // The length can be asked for without taking a stream configuration.
  ASSERT_EQ(info->GetCodecFormatDesc(WMMEDIATYPE_Audio, 0, 0, nullptr, nullptr, &cchDesc), S_OK);
  std::u16string desc(cchDesc, u' ');
  WmPtr<IWMStreamConfig> config;
  ASSERT_EQ(info->GetCodecFormatDesc(WMMEDIATYPE_Audio, 0, 0, config.put(), desc.data(), &cchDesc),
            S_OK);
  // The order puts the highest bitrate first, so format 0 is the 320 kbps one, and its
  // configuration must state the same rate in bits per second.
  EXPECT_EQ(desc, std::u16string(u"320 kbps, 48 kHz, stereo") + u'\0');
  ASSERT_TRUE(config);
  uint32_t bitrate = 0;
  EXPECT_EQ(config->GetBitrate(&bitrate), S_OK);
  EXPECT_EQ(bitrate, 320000u);
}

TEST(WriterCodecListTest, OutOfRangeAndOtherTypes) {
  auto info = CodecInfo();
  ASSERT_TRUE(info);
  // Starts at 99 so that the 0 expected below must come from the call.
  uint32_t n = 99;
  // Counting the codecs of another type succeeds with 0, while asking for a codec's formats under
  // that type is an error.
  EXPECT_EQ(info->GetCodecInfoCount(kOtherType, &n), S_OK);
  EXPECT_EQ(n, 0u);
  uint32_t nCodecs = 0, nFormats = 0, cch = 64;
  ASSERT_EQ(info->GetCodecInfoCount(WMMEDIATYPE_Audio, &nCodecs), S_OK);
  ASSERT_EQ(info->GetCodecFormatCount(WMMEDIATYPE_Audio, 0, &nFormats), S_OK);
  char16_t buffer[64];
  WmPtr<IWMStreamConfig> config;
  // Indexes start at 0, so the count itself is the first one out of range.
  EXPECT_EQ(info->GetCodecFormatCount(WMMEDIATYPE_Audio, nCodecs, &n), E_INVALIDARG);
  EXPECT_EQ(info->GetCodecFormatCount(kOtherType, 0, &n), E_INVALIDARG);
  // The 64-character buffer is ample for the name, which leaves the index as the only reason to
  // refuse.
  EXPECT_EQ(info->GetCodecName(WMMEDIATYPE_Audio, nCodecs, buffer, &cch), E_INVALIDARG);
  EXPECT_EQ(info->GetCodecFormat(WMMEDIATYPE_Audio, 0, nFormats, config.put()), E_INVALIDARG);
  EXPECT_EQ(info->GetCodecFormat(WMMEDIATYPE_Audio, nCodecs, 0, config.put()), E_INVALIDARG);
  EXPECT_EQ(info->GetCodecFormatDesc(WMMEDIATYPE_Audio, 0, nFormats, nullptr, buffer, &cch),
            E_INVALIDARG);
}

TEST(WriterCodecListTest, StreamConfigurationAndProfile) {
  auto info = CodecInfo();
  ASSERT_TRUE(info);
  WmPtr<IWMStreamConfig> config;
  ASSERT_EQ(info->GetCodecFormat(WMMEDIATYPE_Audio, 0, 3, config.put()), S_OK);
  GUID type{};
  uint16_t number = 99;
  EXPECT_EQ(config->GetStreamType(&type), S_OK);
  EXPECT_TRUE(type == WMMEDIATYPE_Audio);
  EXPECT_EQ(config->GetStreamNumber(&number), S_OK);
  // A configuration taken from the codec list has number 0, which means not assigned yet;
  // AddStream refuses it in that state.
  EXPECT_EQ(number, 0);

  WmPtr<IWMProfileManager> manager;
  ASSERT_EQ(WMCreateProfileManager(manager.put()), S_OK);
  WmPtr<IWMProfile> profile;
  // The upper 16 bits hold the major version, so these are 4, 7, 8 and 9; version 5 is refused
  // below.
  for (uint32_t version : {0x40000u, 0x70000u, 0x80000u, 0x90000u}) {
    ASSERT_EQ(manager->CreateEmptyProfile(version, profile.put()), S_OK);
    uint32_t got = 0;
    EXPECT_EQ(profile->GetVersion(&got), S_OK);
    EXPECT_EQ(got, version);
  }
  EXPECT_EQ(manager->CreateEmptyProfile(0x50000, profile.put()), E_INVALIDARG);
  ASSERT_EQ(manager->CreateEmptyProfile(WMT_VER_9_0, profile.put()), S_OK);

  EXPECT_NE(profile->AddStream(config.get()), S_OK); // no stream number yet
  // Valid stream numbers run from 1 to 63, so 0 and 64 are the nearest refused values. The last
  // accepted call leaves the stream as number 1.
  EXPECT_EQ(config->SetStreamNumber(0), E_INVALIDARG);
  EXPECT_EQ(config->SetStreamNumber(64), E_INVALIDARG);
  EXPECT_EQ(config->SetStreamNumber(63), S_OK);
  EXPECT_EQ(config->SetStreamNumber(1), S_OK);
  uint32_t nStreams = 9;
  // The AddStream refused above must not have left a stream behind.
  EXPECT_EQ(profile->GetStreamCount(&nStreams), S_OK);
  EXPECT_EQ(nStreams, 0u);
  EXPECT_EQ(profile->AddStream(config.get()), S_OK);
  EXPECT_NE(profile->AddStream(config.get()), S_OK); // one audio stream only
  // Still 1: the refused second stream changes nothing.
  EXPECT_EQ(profile->GetStreamCount(&nStreams), S_OK);
  EXPECT_EQ(nStreams, 1u);
}

} // namespace
} // namespace trackfuse::wm::test
