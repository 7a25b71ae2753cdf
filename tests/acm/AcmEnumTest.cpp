// The listing calls: drivers of a registry, their details, handles, format
// tags, the longest record, and formats under each enumeration flag.

#include "platform/acm/acmEnum.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/acm/PcmDriver.h"
#include "tests/acm/AcmTestSupport.h"
#include "tests/acm/ScriptedAcmDriver.h"
#include "tests/support/TestFiles.h"

namespace trackfuse::test {
namespace {

// Runs the enumeration calls against a two-driver registry: the real PCM driver and a scripted IMA
// codec that can encode some formats it cannot decode, and the reverse. The fixture lists the
// driver identifiers, then opens one handle on each, and the tests query those handles. Callbacks
// capture nothing; they reach the test's vector through the dwInstance integer and copy out what
// they are shown. Expected lists are compared in order, so the order in which the codec adds its
// formats is part of what the tests check.
bool IsPcm16(const WAVEFORMATEX& wfx, uint32_t nRate, uint16_t nChannels) {
  return wfx.wFormatTag == WAVE_FORMAT_PCM && wfx.wBitsPerSample == 16 &&
         wfx.nSamplesPerSec == nRate && wfx.nChannels == nChannels;
}

// Tag, rate and channel count decide the match; bits per sample and the extra bytes are not
// compared.
bool IsIma(const WAVEFORMATEX& wfx, uint32_t nRate, uint16_t nChannels) {
  return wfx.wFormatTag == WAVE_FORMAT_IMA_ADPCM && wfx.nSamplesPerSec == nRate &&
         wfx.nChannels == nChannels;
}

// A codec with a PCM tag of its own (as codecs list the PCM they decode to)
// and five IMA formats: 44.1 kHz mono it only decodes, 48 kHz stereo it only
// encodes, the others both ways, always from and to 16-bit PCM at the
// format's own rate and channel count.
std::unique_ptr<ScriptedAcmDriver> ImaCodec() {
  auto driver = std::make_unique<ScriptedAcmDriver>("Scripted IMA ADPCM Codec");
  // The tag size of 20 is the 18-byte WAVEFORMATEX plus the 2 extra bytes that each IMA format
  // below asks for as its last argument. PCM is added first, so it gets tag index 0 and IMA index
  // 1.
  driver->Tag(WAVE_FORMAT_PCM, "PCM").Tag(WAVE_FORMAT_IMA_ADPCM, "IMA ADPCM", 20);
  // The tests expect this order. Format indexes count within a tag, so the 8 kHz IMA format is
  // index 0 although it is the second one added.
  driver->Format(WAVE_FORMAT_PCM, "PCM listed by a codec", 44100, 2, 16)
      .Format(WAVE_FORMAT_IMA_ADPCM, "8.000 kHz, 4 Bit, Mono", 8000, 1, 4, 2)
      .Format(WAVE_FORMAT_IMA_ADPCM, "22.050 kHz, 4 Bit, Stereo", 22050, 2, 4, 2)
      .Format(WAVE_FORMAT_IMA_ADPCM, "44.100 kHz, 4 Bit, Stereo", 44100, 2, 4, 2)
      .Format(WAVE_FORMAT_IMA_ADPCM, "44.100 kHz, 4 Bit, Mono", 44100, 1, 4, 2)
      .Format(WAVE_FORMAT_IMA_ADPCM, "48.000 kHz, 4 Bit, Stereo", 48000, 2, 4, 2);
  // The source tag picks the direction: a coded source means decoding, and a coded destination is
  // looked at after that.
  driver->Converts([](const WAVEFORMATEX& src, const WAVEFORMATEX& dst) {
    // Each flag matters in one branch only. For PCM to 44.1 kHz mono IMA, bEncodes is false and
    // the conversion is refused; the way back has that format as source, bDecodes is true, and it
    // is accepted.
    const bool bEncodes = !IsIma(dst, 44100, 1);
    const bool bDecodes = !IsIma(src, 48000, 2);
    // IMA to IMA also lands here and fails, because the destination is then not 16-bit PCM.
    if (src.wFormatTag == WAVE_FORMAT_IMA_ADPCM)
      return bDecodes && IsPcm16(dst, src.nSamplesPerSec, src.nChannels);
    if (dst.wFormatTag == WAVE_FORMAT_IMA_ADPCM)
      return bEncodes && IsPcm16(src, dst.nSamplesPerSec, dst.nChannels);
    // PCM to PCM is refused, so the codec lists a PCM format but cannot convert between PCM
    // formats by itself.
    return false;
  });
  return driver;
}

// Collects identifiers in the order the callback receives them; returning true keeps the listing
// going. A failed listing is recorded but still returns whatever was collected, so callers check
// the size before they index.
std::vector<HACMDRIVERID> DriverIds(const AcmDriverRegistry& registry) {
  std::vector<HACMDRIVERID> ids;
  auto collect = [](HACMDRIVERID hadid, uintptr_t dwInstance, uint32_t) {
    reinterpret_cast<std::vector<HACMDRIVERID>*>(dwInstance)->push_back(hadid);
    return true;
  };
  EXPECT_EQ(acmDriverEnum(collect, reinterpret_cast<uintptr_t>(&ids), 0, registry),
            MMSYSERR_NOERROR);
  return ids;
}

// had starts as null, so a refused open records a failure and gives back an empty pointer. The
// caller owns the handle through the returned AcmDriverPtr.
AcmDriverPtr OpenDriver(HACMDRIVERID hadid) {
  HACMDRIVER had = nullptr;
  EXPECT_EQ(acmDriverOpen(&had, hadid, 0), MMSYSERR_NOERROR);
  return AcmDriverPtr(had);
}

// A copy of what one format callback was shown. The name and the record bytes are owned here, so
// an entry outlives both the callback and the local buffer in ListFormats.
struct Listed {
  std::string sFormat;
  uint32_t dwFormatIndex;
  uint32_t dwFormatTag;
  Bytes record;
};

// Lists the formats of had for the template in a buffer of cbBuffer bytes.
MMRESULT ListFormats(HACMDRIVER had, uint32_t dwFormatTag, const FormatRecord& wfxTemplate,
                     uint32_t fdwEnum, std::vector<Listed>& listed, uint32_t cbBuffer = 64) {
  // The copy is cut to the shorter of the two lengths, so tests can ask for a buffer smaller than
  // the template: with cbBuffer 17, an 18-byte template loses its last byte instead of overrunning
  // the buffer.
  Bytes buffer(cbBuffer, 0);
  std::memcpy(buffer.data(), wfxTemplate.bytes.data(),
              std::min(buffer.size(), wfxTemplate.bytes.size()));
  ACMFORMATDETAILSA details;
  details.dwFormatTag = dwFormatTag;
  details.pwfx = reinterpret_cast<WAVEFORMATEX*>(buffer.data());
  // This is the room in the buffer, not the length of the template; the tests for too small
  // buffers rely on the call checking this value.
  details.cbwfx = cbBuffer;
  auto collect = [](HACMDRIVERID, ACMFORMATDETAILSA* pafd, uintptr_t dwInstance, uint32_t) {
    const auto* p = reinterpret_cast<const uint8_t*>(pafd->pwfx);
    // The length comes from the cbwfx the callback sees, not from cbBuffer: an IMA record is
    // stored as 20 bytes even though the buffer has 64.
    reinterpret_cast<std::vector<Listed>*>(dwInstance)
        ->push_back(
            {pafd->szFormat, pafd->dwFormatIndex, pafd->dwFormatTag, Bytes(p, p + pafd->cbwfx)});
    return true;
  };
  // The result is returned unchecked so that tests can expect refusals. Entries are appended to
  // listed, so a caller that reuses the vector clears it first.
  return acmFormatEnumA(had, &details, collect, reinterpret_cast<uintptr_t>(&listed), fdwEnum);
}

std::vector<std::string> NamesOf(const std::vector<Listed>& listed) {
  std::vector<std::string> names;
  for (const Listed& l : listed)
    names.push_back(l.sFormat);
  return names;
}

// Gives each test a fresh registry with both drivers open: index 0 is the PCM driver and index 1
// the IMA codec, as passed to RegistryOf.
class AcmEnum : public ::testing::Test {
protected:
  AcmEnum() : registry_(RegistryOf(std::make_unique<PcmDriver>(), ImaCodec())) {}
  void SetUp() override {
    // Done here and not in the constructor because a fatal ASSERT cannot be used in a constructor.
    // If the count is wrong, the test body is not run, so ids_[1] is never read from a short
    // vector.
    ids_ = DriverIds(registry_);
    ASSERT_EQ(ids_.size(), 2u);
    pcm_ = OpenDriver(ids_[0]);
    ima_ = OpenDriver(ids_[1]);
  }

  // Members are destroyed in reverse order, so the two driver handles below go before the registry
  // that they were opened from. Keep registry_ declared first.
  AcmDriverRegistry registry_;
  std::vector<HACMDRIVERID> ids_;
  AcmDriverPtr pcm_, ima_;
};

TEST_F(AcmEnum, DriversComeInRegistryOrderWithTheSameIdentifierEachTime) {
  EXPECT_EQ(DriverIds(registry_), ids_);
  EXPECT_NE(ids_[0], ids_[1]);

  // The callback ends the listing early; flags and a missing callback are refused.
  int nCalls = 0;
  // Returning false after the first driver must stop the listing, yet the call still reports
  // success: nCalls ends at 1 with two drivers registered.
  auto first = [](HACMDRIVERID, uintptr_t dwInstance, uint32_t) {
    ++*reinterpret_cast<int*>(dwInstance);
    return false;
  };
  EXPECT_EQ(acmDriverEnum(first, reinterpret_cast<uintptr_t>(&nCalls), 0, registry_),
            MMSYSERR_NOERROR);
  EXPECT_EQ(nCalls, 1);
  // The instance is 0 here, which the callback would dereference, so the flag has to be refused
  // before any driver is reported.
  EXPECT_EQ(acmDriverEnum(first, 0, 1, registry_), MMSYSERR_INVALFLAG);
  EXPECT_EQ(acmDriverEnum(nullptr, 0, 0, registry_), MMSYSERR_INVALPARAM);

  // Without a registry: the installed drivers, the PCM converter first.
  const std::vector<HACMDRIVERID> installed = DriverIds(AcmDriverRegistry::Installed());
  // Fatal because front() on an empty vector is undefined.
  ASSERT_FALSE(installed.empty());
  ACMDRIVERDETAILSA details;
  ASSERT_EQ(acmDriverDetailsA(installed.front(), &details, 0), MMSYSERR_NOERROR);
  EXPECT_STREQ(details.szLongName, "Microsoft PCM Converter");
}

TEST_F(AcmEnum, DetailsAreCutToTheirFieldsAndZeroTerminated) {
  auto driver = std::make_unique<ScriptedAcmDriver>(std::string(200, 'L'));
  driver->MutableDetails().sShortName = std::string(40, 'S');
  driver->MutableDetails().sCopyright = std::string(80, 'C');
  driver->MutableDetails().sLicensing = "GPL";
  driver->MutableDetails().sFeatures = std::string(600, 'F');
  driver->Tag(WAVE_FORMAT_GSM610, "GSM 6.10");
  // The registry takes ownership and driver is null afterwards, so all details and tags have to be
  // set before this line.
  const AcmDriverRegistry registry = RegistryOf(std::move(driver));
  const std::vector<HACMDRIVERID> ids = DriverIds(registry);
  ASSERT_EQ(ids.size(), 1u);

  ACMDRIVERDETAILSA details;
  // Old content that would show through if the call copied the three letters and a zero but left
  // the rest of the field alone.
  std::memset(details.szLicensing, 'x', sizeof details.szLicensing);
  ASSERT_EQ(acmDriverDetailsA(ids[0], &details, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(details.cbStruct, 920u);
  EXPECT_EQ(details.fccType, ACMDRIVERDETAILS_FCCTYPE_AUDIOCODEC);
  EXPECT_EQ(details.fdwSupport, ACMDRIVERDETAILS_SUPPORTF_CODEC);
  EXPECT_EQ(details.cFormatTags, 1u);
  EXPECT_EQ(std::string(details.szShortName), std::string(31, 'S'));
  EXPECT_EQ(std::string(details.szLongName), std::string(127, 'L'));
  EXPECT_EQ(std::string(details.szCopyright), std::string(79, 'C'));
  EXPECT_EQ(std::string(details.szFeatures), std::string(511, 'F'));
  // The rest of a field is zeros, not what the caller's record held.
  EXPECT_STREQ(details.szLicensing, "GPL");
  // The string comparison above stops at the first zero, so the last byte is checked separately to
  // catch leftover x characters.
  EXPECT_EQ(details.szLicensing[sizeof details.szLicensing - 1], 0);

  ACMDRIVERDETAILSA wrongSize;
  // One byte less than the 920 checked above, so a size that is nearly right is refused too.
  wrongSize.cbStruct = 919;
  EXPECT_EQ(acmDriverDetailsA(ids[0], &wrongSize, 0), MMSYSERR_INVALPARAM);
  EXPECT_EQ(acmDriverDetailsA(ids[0], nullptr, 0), MMSYSERR_INVALPARAM);
  EXPECT_EQ(acmDriverDetailsA(ids[0], &details, 1), MMSYSERR_INVALFLAG);
}

TEST_F(AcmEnum, HandlesAreCheckedNotFollowed) {
  // A readable address that belongs to no driver: following it would not necessarily crash, so the
  // test insists on the error code.
  int notADriver = 0;
  const auto madeUpId = reinterpret_cast<HACMDRIVERID>(&notADriver);
  HACMDRIVER had = nullptr;
  EXPECT_EQ(acmDriverOpen(&had, madeUpId, 0), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(had, nullptr);
  EXPECT_EQ(acmDriverOpen(&had, nullptr, 0), MMSYSERR_INVALHANDLE);
  // The identifier is valid here, so the flag is the only reason to refuse.
  EXPECT_EQ(acmDriverOpen(&had, ids_[0], 2), MMSYSERR_INVALFLAG);
  EXPECT_EQ(acmDriverOpen(nullptr, ids_[0], 0), MMSYSERR_INVALPARAM);
  ACMDRIVERDETAILSA details;
  EXPECT_EQ(acmDriverDetailsA(madeUpId, &details, 0), MMSYSERR_INVALHANDLE);

  // Opened and closed by hand to leave had holding a handle that is no longer live. An
  // AcmDriverPtr would close it a second time.
  ASSERT_EQ(acmDriverOpen(&had, ids_[1], 0), MMSYSERR_NOERROR);
  ASSERT_EQ(acmDriverClose(had, 0), MMSYSERR_NOERROR);
  const auto madeUpHandle = reinterpret_cast<HACMDRIVER>(&notADriver);
  // Three kinds of bad handle: one already closed, null, and one that was never given out.
  for (HACMDRIVER bad : {had, HACMDRIVER{nullptr}, madeUpHandle}) {
    EXPECT_EQ(acmDriverClose(bad, 0), MMSYSERR_INVALHANDLE);
    uint32_t cb = 0;
    EXPECT_EQ(acmMetrics(bad, ACM_METRIC_MAX_SIZE_FORMAT, &cb), MMSYSERR_INVALHANDLE);
    ACMFORMATTAGDETAILSA tag;
    // Fails the test if it is called at all, so a listing that starts before its handle is checked
    // is caught even when it returns the right error.
    auto never = [](HACMDRIVERID, ACMFORMATTAGDETAILSA*, uintptr_t, uint32_t) {
      ADD_FAILURE() << "called";
      return false;
    };
    EXPECT_EQ(acmFormatTagEnumA(bad, &tag, never, 0, 0), MMSYSERR_INVALHANDLE);
    std::vector<Listed> listed;
    EXPECT_EQ(ListFormats(bad, 0, MakeFormat(WAVE_FORMAT_PCM, 2, 44100, 16), 0, listed),
              MMSYSERR_INVALHANDLE);
  }
  // One identifier opens any number of times.
  AcmDriverPtr again = OpenDriver(ids_[0]);
  // pcm_ still has the same driver open, so the two handles are alive together and must differ.
  EXPECT_NE(again.get(), pcm_.get());
}

TEST_F(AcmEnum, TagsAndTheLongestRecord) {
  struct Tag {
    uint32_t dwIndex, dwFormatTag, cbFormatSize, cStandardFormats;
    std::string sName;
  };
  std::vector<Tag> tags;
  auto collect = [](HACMDRIVERID, ACMFORMATTAGDETAILSA* p, uintptr_t dwInstance, uint32_t) {
    reinterpret_cast<std::vector<Tag>*>(dwInstance)
        ->push_back({p->dwFormatTagIndex, p->dwFormatTag, p->cbFormatSize, p->cStandardFormats,
                     p->szFormatTag});
    return true;
  };
  ACMFORMATTAGDETAILSA details;
  ASSERT_EQ(acmFormatTagEnumA(ima_.get(), &details, collect, reinterpret_cast<uintptr_t>(&tags), 0),
            MMSYSERR_NOERROR);
  // Fatal because the lines below index both entries.
  ASSERT_EQ(tags.size(), 2u);
  EXPECT_EQ(tags[0].sName, "PCM");
  EXPECT_EQ(tags[1].dwIndex, 1u);
  EXPECT_EQ(tags[1].dwFormatTag, WAVE_FORMAT_IMA_ADPCM);
  EXPECT_EQ(tags[1].cbFormatSize, 20u);
  // The five IMA formats; the PCM format the codec lists counts under its own tag.
  EXPECT_EQ(tags[1].cStandardFormats, 5u);
  EXPECT_EQ(tags[1].sName, "IMA ADPCM");
  EXPECT_EQ(acmFormatTagEnumA(ima_.get(), &details, collect, 0, 1), MMSYSERR_INVALFLAG);
  // The same record was accepted above, so the changed size is the only reason for the refusal.
  details.cbStruct = 152;
  EXPECT_EQ(acmFormatTagEnumA(ima_.get(), &details, collect, 0, 0), MMSYSERR_INVALPARAM);

  uint32_t cbLargest = 0;
  ASSERT_EQ(acmMetrics(ima_.get(), ACM_METRIC_MAX_SIZE_FORMAT, &cbLargest), MMSYSERR_NOERROR);
  // The largest over all tags of the driver: the codec's IMA records need 18 + 2 bytes, while the
  // PCM driver below stays at 18.
  EXPECT_EQ(cbLargest, 20u);
  ASSERT_EQ(acmMetrics(pcm_.get(), ACM_METRIC_MAX_SIZE_FORMAT, &cbLargest), MMSYSERR_NOERROR);
  EXPECT_EQ(cbLargest, 18u);
  EXPECT_EQ(acmMetrics(pcm_.get(), 51, &cbLargest), MMSYSERR_NOTSUPPORTED);
  EXPECT_EQ(acmMetrics(pcm_.get(), ACM_METRIC_MAX_SIZE_FORMAT, nullptr), MMSYSERR_INVALPARAM);

  // A tag that declares less than its records hold: the metric says what
  // they hold, so a buffer of that size takes every record.
  auto understated = std::make_unique<ScriptedAcmDriver>("Understating Codec");
  // The tag declares 18 bytes, but its format carries 2 extra ones. Trusting the tag would give
  // 18; the expected metric is 20.
  understated->Tag(WAVE_FORMAT_GSM610, "GSM 6.10", 18)
      .Format(WAVE_FORMAT_GSM610, "8.000 kHz, Mono", 8000, 1, 0, 2);
  const AcmDriverRegistry registry = RegistryOf(std::move(understated));
  AcmDriverPtr had = OpenDriver(DriverIds(registry).at(0));
  ASSERT_EQ(acmMetrics(had.get(), ACM_METRIC_MAX_SIZE_FORMAT, &cbLargest), MMSYSERR_NOERROR);
  EXPECT_EQ(cbLargest, 20u);
}

TEST_F(AcmEnum, WithoutFlagsEveryFormatIsListedWithItsRecord) {
  std::vector<Listed> listed;
  // Tag 0 asks for all tags, and with no flags the template restricts nothing, so 18 zero bytes
  // will do.
  ASSERT_EQ(ListFormats(pcm_.get(), 0, FormatRecord{Bytes(18, 0)}, 0, listed), MMSYSERR_NOERROR);
  ASSERT_EQ(listed.size(), 36u);
  EXPECT_EQ(listed.front().sFormat, "8.000 kHz, 8 Bit, Mono");
  EXPECT_EQ(listed.back().dwFormatIndex, 35u);
  EXPECT_EQ(listed.back().record, MakeFormat(WAVE_FORMAT_PCM, 2, 48000, 16).bytes);

  // All the codec's tags, the PCM one first, or one tag alone.
  listed.clear();
  ASSERT_EQ(ListFormats(ima_.get(), 0, FormatRecord{Bytes(18, 0)}, 0, listed), MMSYSERR_NOERROR);
  // One PCM format and five IMA formats; the next entry's index is 0 again because the count
  // restarts with each tag.
  ASSERT_EQ(listed.size(), 6u);
  EXPECT_EQ(listed[0].dwFormatTag, WAVE_FORMAT_PCM);
  EXPECT_EQ(listed[1].dwFormatTag, WAVE_FORMAT_IMA_ADPCM);
  EXPECT_EQ(listed[1].dwFormatIndex, 0u);
  EXPECT_EQ(listed[1].record.size(), 20u);
  listed.clear();
  ASSERT_EQ(ListFormats(ima_.get(), WAVE_FORMAT_IMA_ADPCM, FormatRecord{Bytes(18, 0)}, 0, listed),
            MMSYSERR_NOERROR);
  EXPECT_EQ(listed.size(), 5u);
}

TEST_F(AcmEnum, EachFlagRestrictsTheFormats) {
  const FormatRecord cd = MakeFormat(WAVE_FORMAT_PCM, 2, 44100, 16);
  FormatRecord ima = MakeFormat(WAVE_FORMAT_IMA_ADPCM, 2, 44100, 4);
  const std::vector<std::string> allIma{"8.000 kHz, 4 Bit, Mono", "22.050 kHz, 4 Bit, Stereo",
                                        "44.100 kHz, 4 Bit, Stereo", "44.100 kHz, 4 Bit, Mono",
                                        "48.000 kHz, 4 Bit, Stereo"};
  struct Case {
    const char* szWhat;
    bool bPcmDriver;
    // A reference member: the temporaries from MakeFormat live as long as the cases array because
    // braces initialise the aggregates directly. Cases copied into a container, or built by a
    // constructor, would be left with dangling references.
    const FormatRecord& wfxTemplate;
    uint32_t fdwEnum;
    std::vector<std::string> expected;
  };
  // The two one-way formats tell the flags apart: input keeps 44.1 kHz mono, which the codec only
  // decodes, and drops 48 kHz stereo; output does the opposite. Suggest is narrower than convert,
  // because the codec encodes CD audio directly only at 44.1 kHz stereo. Combined flags intersect:
  // stereo gives 22.05, 44.1 and 48 kHz, and input then removes 48.
  const Case cases[] = {
      {"tag of the template", false, ima, ACM_FORMATENUMF_WFORMATTAG, allIma},
      {"tag the driver lists under another tag", false, cd, ACM_FORMATENUMF_WFORMATTAG, {}},
      {"channels",
       false,
       cd,
       ACM_FORMATENUMF_NCHANNELS,
       {"22.050 kHz, 4 Bit, Stereo", "44.100 kHz, 4 Bit, Stereo", "48.000 kHz, 4 Bit, Stereo"}},
      {"rate",
       false,
       cd,
       ACM_FORMATENUMF_NSAMPLESPERSEC,
       {"44.100 kHz, 4 Bit, Stereo", "44.100 kHz, 4 Bit, Mono"}},
      {"bits", false, cd, ACM_FORMATENUMF_WBITSPERSAMPLE, {}},
      {"bits of a coded template", false, ima, ACM_FORMATENUMF_WBITSPERSAMPLE, allIma},
      // Through 16-bit PCM at the codec's rate first: not what it only decodes.
      {"convert",
       false,
       cd,
       ACM_FORMATENUMF_CONVERT,
       {"8.000 kHz, 4 Bit, Mono", "22.050 kHz, 4 Bit, Stereo", "44.100 kHz, 4 Bit, Stereo",
        "48.000 kHz, 4 Bit, Stereo"}},
      {"convert from 8 bits at 48 kHz",
       false,
       MakeFormat(WAVE_FORMAT_PCM, 1, 48000, 8),
       ACM_FORMATENUMF_CONVERT,
       {"8.000 kHz, 4 Bit, Mono", "22.050 kHz, 4 Bit, Stereo", "44.100 kHz, 4 Bit, Stereo",
        "48.000 kHz, 4 Bit, Stereo"}},
      {"suggest", false, cd, ACM_FORMATENUMF_SUGGEST, {"44.100 kHz, 4 Bit, Stereo"}},
      {"hardware", false, cd, ACM_FORMATENUMF_HARDWARE, {}},
      {"input",
       false,
       cd,
       ACM_FORMATENUMF_INPUT,
       {"8.000 kHz, 4 Bit, Mono", "22.050 kHz, 4 Bit, Stereo", "44.100 kHz, 4 Bit, Stereo",
        "44.100 kHz, 4 Bit, Mono"}},
      {"output",
       false,
       cd,
       ACM_FORMATENUMF_OUTPUT,
       {"8.000 kHz, 4 Bit, Mono", "22.050 kHz, 4 Bit, Stereo", "44.100 kHz, 4 Bit, Stereo",
        "48.000 kHz, 4 Bit, Stereo"}},
      {"flags combine",
       false,
       cd,
       ACM_FORMATENUMF_NCHANNELS | ACM_FORMATENUMF_INPUT,
       {"22.050 kHz, 4 Bit, Stereo", "44.100 kHz, 4 Bit, Stereo"}},
      {"pcm suggest",
       true,
       cd,
       ACM_FORMATENUMF_SUGGEST,
       {"44.100 kHz, 8 Bit, Stereo", "44.100 kHz, 16 Bit, Stereo"}},
      {"pcm rate and channels",
       true,
       MakeFormat(WAVE_FORMAT_PCM, 1, 22050, 8),
       ACM_FORMATENUMF_NSAMPLESPERSEC | ACM_FORMATENUMF_NCHANNELS,
       {"22.050 kHz, 8 Bit, Mono", "22.050 kHz, 16 Bit, Mono"}},
      {"pcm from a template nothing converts",
       true,
       FormatRecord{Bytes(18, 0)},
       ACM_FORMATENUMF_CONVERT,
       {}},
  };
  for (const Case& c : cases) {
    std::vector<Listed> listed;
    HACMDRIVER had = c.bPcmDriver ? pcm_.get() : ima_.get();
    // The codec is asked for its IMA tag alone, which keeps its PCM format out of the expected
    // lists; for the PCM driver, 0 means all tags.
    const uint32_t dwTag = c.bPcmDriver ? 0 : WAVE_FORMAT_IMA_ADPCM;
    ASSERT_EQ(ListFormats(had, dwTag, c.wfxTemplate, c.fdwEnum, listed), MMSYSERR_NOERROR)
        << c.szWhat;
    EXPECT_EQ(NamesOf(listed), c.expected) << c.szWhat;
  }

  // Every PCM format is one a device takes, and one CD audio converts to;
  // the codec's own PCM record is the one it lists a device would take.
  for (uint32_t fdwEnum : {ACM_FORMATENUMF_HARDWARE, ACM_FORMATENUMF_CONVERT,
                           ACM_FORMATENUMF_INPUT | ACM_FORMATENUMF_OUTPUT}) {
    std::vector<Listed> listed;
    ASSERT_EQ(ListFormats(pcm_.get(), 0, cd, fdwEnum, listed), MMSYSERR_NOERROR);
    EXPECT_EQ(listed.size(), 36u) << fdwEnum;
  }
  std::vector<Listed> listed;
  ASSERT_EQ(ListFormats(ima_.get(), 0, cd, ACM_FORMATENUMF_HARDWARE, listed), MMSYSERR_NOERROR);
  // The tag is 0 this time, so the PCM format takes part. The hardware case in the table asked for
  // IMA only and got nothing.
  EXPECT_EQ(NamesOf(listed), std::vector<std::string>{"PCM listed by a codec"});
}

TEST_F(AcmEnum, BuffersTooSmallAndUnknownFlagsAreRefusedBeforeAnyCallback) {
  const FormatRecord cd = MakeFormat(WAVE_FORMAT_PCM, 2, 44100, 16);
  std::vector<Listed> listed;
  // The codec's records are 20 bytes long; the template alone is 18.
  EXPECT_EQ(ListFormats(ima_.get(), 0, cd, 0, listed, 19), MMSYSERR_INVALPARAM);
  // One byte short of the 18 that a PCM record needs.
  EXPECT_EQ(ListFormats(pcm_.get(), 0, cd, 0, listed, 17), MMSYSERR_INVALPARAM);
  EXPECT_EQ(ListFormats(pcm_.get(), 0, cd, 0x00000001, listed), MMSYSERR_INVALFLAG);
  EXPECT_EQ(ListFormats(pcm_.get(), 0, cd, 0x02000000, listed), MMSYSERR_INVALFLAG);
  // A template that claims more extra bytes than the buffer holds.
  FormatRecord claiming = cd;
  // The template now claims 18 + 100 = 118 bytes against a buffer of 64. The bytes really present
  // are still 18, so the copy in ListFormats stays in bounds and only the claim is wrong.
  claiming.Wfx()->cbSize = 100;
  EXPECT_EQ(ListFormats(pcm_.get(), 0, claiming, ACM_FORMATENUMF_CONVERT, listed, 64),
            MMSYSERR_INVALPARAM);
  // The refused calls above all shared this vector, so its being empty shows that none of them
  // reached the callback.
  EXPECT_TRUE(listed.empty());
  // Exactly the longest record's size is enough.
  EXPECT_EQ(ListFormats(ima_.get(), 0, cd, 0, listed, 20), MMSYSERR_NOERROR);
  EXPECT_EQ(listed.size(), 6u);

  // The caller's record is as it was once the call returns.
  Bytes buffer(40, 0x5A);
  // The filler after the 18 template bytes makes a stray write anywhere in the 40-byte buffer
  // visible in the comparison below.
  std::memcpy(buffer.data(), cd.bytes.data(), cd.bytes.size());
  const Bytes before = buffer;
  ACMFORMATDETAILSA details;
  details.pwfx = reinterpret_cast<WAVEFORMATEX*>(buffer.data());
  details.cbwfx = 40;
  // During the callback cbwfx is the length of the record shown, 18, not the 40 the caller passed
  // in.
  auto stopAtFirst = [](HACMDRIVERID, ACMFORMATDETAILSA* pafd, uintptr_t, uint32_t) {
    EXPECT_EQ(pafd->cbwfx, 18u);
    return false;
  };
  // The callback stops the listing early, so the caller's buffer, cbwfx and dwFormatTag have to be
  // restored on that way out as well.
  ASSERT_EQ(acmFormatEnumA(pcm_.get(), &details, stopAtFirst, 0, ACM_FORMATENUMF_CONVERT),
            MMSYSERR_NOERROR);
  EXPECT_EQ(buffer, before);
  EXPECT_EQ(details.cbwfx, 40u);
  EXPECT_EQ(details.dwFormatTag, 0u);
}

} // namespace
} // namespace trackfuse::test
