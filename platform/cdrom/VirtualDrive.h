#pragma once
// A drive holding a disc image. Its tray can be opened and closed (eject,
// load), its disc taken out for tests, and ranges of sectors made to fail
// as on a damaged disc. Safe to use from several threads.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/cdrom/DiscImage.h"
#include "platform/cdrom/IDrive.h"
#include "platform/cdrom/TocReply.h"

namespace trackfuse::cdrom {

class VirtualDrive final : public IDrive {
public:
  // The names in its INQUIRY data, blank-padded as there.
  static constexpr char kVendor[] = "TRKFUSE ";
  static constexpr char kProduct[] = "Virtual CD-ROM  ";
  static constexpr char kRevision[] = "1.00";

  explicit VirtualDrive(std::unique_ptr<DiscImage> image);

  // True when the disc can be read; otherwise false with the sense of a
  // drive without its disc.
  bool Ready(SenseData& senseWhenNot) const;

  void SetDiscPresent(bool bPresent);
  void SetTrayOpen(bool bOpen);
  void AddFailingSectors(int32_t lFirstLBA, int32_t lCount);
  void ClearFailingSectors();
  void SetReadOnlyDevice(bool bReadOnly);
  bool ReadOnlyDevice() const;

  const DiscImage& Image() const { return *image_; }
  std::vector<TocDescriptor> TocEntries() const;

  // READ CD of audio sectors: good, or the sense of the first sector that
  // cannot be read (the sectors before it are in pDest).
  bool ReadAudio(int32_t lLBA, uint32_t lCount, uint8_t* pDest, SenseData& sense,
                 uint32_t& lSectorsRead) const;

  ScsiReply ExecuteScsi(const ScsiRequest& request) override;
  uint32_t ReadToc(CDROM_TOC& toc) override;
  uint32_t ReadRawAudio(int32_t lLBA, uint32_t lCount, uint8_t* pDest) override;
  uint32_t CheckReady() override;
  uint32_t Eject() override;
  uint32_t Load() override;

private:
  struct FailingRange {
    int32_t lFirst;
    int32_t lCount;
  };
  bool ReadyLocked(SenseData& senseWhenNot) const;
  int32_t FirstFailingLocked(int32_t lLBA, uint32_t lCount) const;

  std::unique_ptr<DiscImage> image_;
  mutable std::mutex mutex_;
  bool bDiscPresent_ = true;
  bool bTrayOpen_ = false;
  bool bReadOnlyDevice_ = false;
  std::vector<FailingRange> failing_;
};

// The sense of a failed read or state as a GetLastError value.
uint32_t ErrorForSense(const SenseData& sense);

} // namespace trackfuse::cdrom
