/*
 * Serves sectors computed from their address instead of read from a drive. A caller selects a
 * drive by index, and GetTOC, ReadSectorsRAW and IsDiscPresent then work on that drive's FakeDisc.
 * The table of contents is built as raw reply bytes and goes through TocFromReply, so the real
 * parser is used as well. Read requests and DeInitMe calls are recorded in public members for a
 * test to inspect.
 */
#pragma once
// A drive-access method over discs held in memory, which records the reads
// it is asked for: the CD manager's streaming without a device.

#include <cstring>
#include <vector>

#include "Control/cd/TocReply.h"
#include "Control/cd/cCDAccess.h"
#include "Control/cd/mdlCD.h"
#include "platform/common/Endian.h"

namespace trackfuse::test {

struct FakeDisc {
  std::vector<int32_t> TrackLengths; // tracks 1..N in sectors, from LBA 0
  int32_t lFailingLBA = -1;          // a sector that cannot be read

  // The sum is also the LBA of the lead-out, and so the first sector that can't be read.
  int32_t Sectors() const {
    int32_t n = 0;
    for (int32_t l : TrackLengths)
      n += l;
    return n;
  }
  // Every byte tells its sector and place, so misplaced bytes show.
  static uint8_t ByteAt(int32_t lLBA, int32_t iByte) {
    // The cast keeps the low byte: sector 2, byte 3 gives 17. Neighbouring sectors are shifted by
    // 7, and the pattern comes round again after 256 sectors.
    return static_cast<uint8_t>(lLBA * 7 + iByte);
  }
};

struct FakeRead {
  int32_t lLBA;
  int32_t lSectors;
};

class FakeCdAccess final : public cCDAccess {
public:
  // nullptr drives hold no disc.
  // pInits, when given, counts the InitMe calls past the object's life.
  FakeCdAccess(std::vector<const FakeDisc*> drives, bool bInitSucceeds = true,
               int* pInits = nullptr)
      : Drives_(std::move(drives)), bInitSucceeds_(bInitSucceeds), pInits_(pInits) {}

  int32_t InitMe() override {
    // Counted before the outcome is known, so failed calls count too.
    if (pInits_) ++*pInits_;
    return bInitSucceeds_ && !Drives_.empty() ? CDA_OK : CDA_FAILED;
  }
  int32_t DeInitMe() override {
    ++nDeInits;
    return CDA_OK;
  }
  int32_t SelectDevice(int32_t lIndex) override {
    // A refused index leaves the earlier selection in place.
    if (lIndex < 0 || lIndex >= DeviceCount()) return CDA_OUT_OF_RANGE;
    Selected_ = lIndex;
    return CDA_OK;
  }
  std::string DeviceChar(int32_t lIndex) const override {
    return std::string(1, static_cast<char>('D' + lIndex));
  }
  std::string DeviceName(int32_t) const override { return "Fake Drive 1"; }
  int32_t DeviceCount() const override { return static_cast<int32_t>(Drives_.size()); }

  int32_t GetTOC(std::unique_ptr<cTOC>& toc) override {
    if (Selected_ < 0) return CDA_NO_DEVICE;
    const FakeDisc* pDisc = Drives_[static_cast<size_t>(Selected_)];
    if (!pDisc) return CDA_FAILED;
    std::vector<uint8_t> reply(kTocReplyBytes, 0);
    const auto nTracks = static_cast<uint8_t>(pDisc->TrackLengths.size());
    // Two tracks give 2 + 8 * 3 = 26, as the lead-out has a descriptor of its own.
    endian::PutBE16(reply.data(), static_cast<uint16_t>(2 + 8 * (nTracks + 1)));
    reply[2] = 1;
    reply[3] = nTracks;
    int32_t lStart = 0;
    // Runs one past the last track to write the lead-out. Lengths 78 and 151 give starts 0 and 78
    // and a lead-out at 229.
    for (uint8_t k = 0; k <= nTracks; ++k) {
      uint8_t* p = reply.data() + 4 + 8 * k;
      // ADR 1 with CONTROL 0, which marks an audio track.
      p[1] = 0x10;
      p[2] = k < nTracks ? static_cast<uint8_t>(k + 1) : 0xAA;
      endian::PutBE32(p + 4, static_cast<uint32_t>(lStart));
      if (k < nTracks) lStart += pDisc->TrackLengths[k];
    }
    auto read = TocFromReply(reply, TocAddressForm::LBA);
    if (!read) return CDA_FAILED;
    toc = std::move(read);
    return CDA_OK;
  }

  int32_t ReadSectorsRAW(int32_t lLBA, int32_t lSectors, void* pBuffer) override {
    // Recorded before any check, so reads that fail are listed too.
    Reads.push_back({lLBA, lSectors});
    const FakeDisc* pDisc = Selected_ >= 0 ? Drives_[static_cast<size_t>(Selected_)] : nullptr;
    if (!pDisc) return CDA_READ_FAILED;
    auto* p = static_cast<uint8_t*>(pBuffer);
    for (int32_t s = 0; s < lSectors; ++s) {
      const int32_t lSector = lLBA + s;
      // Sectors ahead of the failing one are already in the buffer by then: four from LBA 98 with
      // 100 failing fill two and return an error.
      if (lSector == pDisc->lFailingLBA || lSector >= pDisc->Sectors()) return CDA_READ_FAILED;
      for (int32_t i = 0; i < kRawSectorBytes; ++i)
        p[s * kRawSectorBytes + i] = FakeDisc::ByteAt(lSector, i);
    }
    return CDA_OK;
  }
  int32_t OpenCD() override { return CDA_OK; }
  int32_t CloseCD() override { return CDA_OK; }
  bool IsDiscPresent() override {
    return Selected_ >= 0 && Drives_[static_cast<size_t>(Selected_)] != nullptr;
  }

  std::vector<FakeRead> Reads;
  int nDeInits = 0;

private:
  // Not owned: the discs must outlive this object. A test can change a disc between calls, as
  // nothing is copied from it.
  std::vector<const FakeDisc*> Drives_;
  bool bInitSucceeds_;
  int* pInits_;
  int32_t Selected_ = -1;
};

} // namespace trackfuse::test
