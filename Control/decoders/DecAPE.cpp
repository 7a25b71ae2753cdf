#include "Control/decoders/DecAPE.h"

#include <strings.h>

#include <algorithm>

#include "Control/stream/mdlFunctions.h"
#include "Control/tags/ApeTag.h"

namespace trackfuse {

DecAPE::~DecAPE() {
  // Nothing to release when the library was never there.
  try {
    // An exception that left a destructor would end the program, so a ComponentError stops here.
    CloseSource();
  } catch (const ComponentError&) {
  }
}

int32_t DecAPE::OpenSource(const std::string& Source) {
  // Checked before closing, so a missing file leaves the current stream open.
  if (!FileExists(Source)) return DECAPE_CANT_OPEN;
  CloseSource();
  ApeHandle_ = mac_.DecompressCreate(Source);
  if (!ApeHandle_) return DECAPE_CANT_OPEN;
  BitsPerSample_ = static_cast<int16_t>(Info(ape::APE_INFO_BITS_PER_SAMPLE));
  SampleRate_ = Info(ape::APE_INFO_SAMPLE_RATE);
  Channels_ = static_cast<int16_t>(Info(ape::APE_INFO_CHANNELS));
  AverageBitrateKbps_ = Info(ape::APE_INFO_AVERAGE_BITRATE);
  DurationMs_ = Info(ape::APE_INFO_LENGTH_MS);
  TotalBlocks_ = Info(ape::APE_INFO_TOTAL_BLOCKS);
  ReadTags(Source);
  StreamFormat_ = MakePCMFormat(SampleRate_, Channels_, BitsPerSample_);
  AtEnd_ = false;
  return STRM_OK;
}

int32_t DecAPE::CloseSource() {
  if (ApeHandle_) {
    mac_.DecompressDestroy(ApeHandle_);
    // Cleared so that a second close does not destroy the same handle again.
    ApeHandle_ = nullptr;
  }
  return STRM_OK;
}

int32_t DecAPE::Read(void* pBuffer, int32_t cBytes, int32_t& cBytesRead) {
  cBytesRead = 0;
  const int32_t cbBlock = StreamFormat_.nBlockAlign;
  if (!ApeHandle_ || cbBlock <= 0) {
    AtEnd_ = true;
    return STRM_END;
  }
  // With 4-byte blocks a request for 4098 bytes asks for 1024 blocks and delivers at most 4096
  // bytes.
  const int32_t nWanted = cBytes / cbBlock;
  // A buffer smaller than one block takes nothing, and is no end.
  if (nWanted <= 0) return STRM_OK;
  int nDelivered = 0;
  mac_.DecompressGetData(ApeHandle_, pBuffer, nWanted, &nDelivered);
  // Keeps cBytesRead from exceeding the caller's buffer size.
  nDelivered = std::min(nDelivered, nWanted);
  if (nDelivered <= 0) {
    AtEnd_ = true;
    return STRM_END;
  }
  cBytesRead = nDelivered * cbBlock;
  return STRM_OK;
}

int32_t DecAPE::SeekTo(int32_t Value, int32_t Mode) {
  if (!ApeHandle_) return DECAPE_OUT_OF_RANGE;
  // Without a length, the seconds would be divided by zero: only the start.
  if (DurationMs_ == 0 && Value != 0) return DECAPE_OUT_OF_RANGE;
  double dTarget = 0;
  if (Mode == SEEK_PERCENT) {
    if (Value < 0 || Value > 100) return DECAPE_OUT_OF_RANGE;
    dTarget = Value * (TotalBlocks_ / 100.0);
  } else if (Mode == SEEK_SECONDS) {
    const double dSeconds = DurationMs_ / 1000.0;
    if (Value < 0 || Value > dSeconds) return DECAPE_OUT_OF_RANGE;
    // Goes by way of percent: 30 s of 120 s is 25 percent, which in 5292000 blocks is block
    // 1323000. Zero skips the division, which a zero duration would turn into 0/0.
    if (Value > 0) dTarget = Value / dSeconds * 100.0 * (TotalBlocks_ / 100.0);
  } else {
    return DECAPE_OUT_OF_RANGE;
  }
  mac_.DecompressSeek(ApeHandle_, static_cast<int>(RoundHalfEven(dTarget)));
  // Reading can go on after a seek, even when the end had been reached.
  AtEnd_ = false;
  return STRM_OK;
}

int32_t DecAPE::Position() const { return ApeHandle_ ? Info(ape::APE_DECOMPRESS_CURRENT_MS) : 0; }

int32_t DecAPE::Info(ape::APE_DECOMPRESS_FIELDS field) const {
  return mac_.DecompressGetInfo(ApeHandle_, field);
}

void DecAPE::ReadTags(const std::string& sPath) {
  Tags_.ClearTags();
  for (ApeTagItem& item : ReadApeTag(sPath)) {
    // Keys compare without case in APEv2; the track number keeps the name
    // it had when files carried it under the older key.
    if (::strcasecmp(item.sKey.c_str(), kApeTrackKey) == 0) item.sKey = kApeOldTrackKey;
    Tags_.AddTag(std::move(item.sKey), std::move(item.sValue));
  }
}

} // namespace trackfuse
