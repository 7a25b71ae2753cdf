#include "Control/cd/TocReply.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "Control/cd/mdlCD.h"
#include "platform/common/Endian.h"

namespace trackfuse {

namespace {

constexpr size_t kHeaderBytes = 4;
// The data length in bytes 0-1 counts the bytes after itself.
constexpr size_t kDataLengthFieldBytes = 2;
constexpr uint8_t kHighestTrackNumber = 99;

// The MSF address in bytes 5-7 rewritten as the big-endian LBA a SCSI reply holds.
void AddressAsLBA(uint8_t* pDescriptor) {
  const MSFAddress msf = MakeMSF(std::span<const uint8_t>(pDescriptor + 4, 4));
  endian::PutBE32(pDescriptor + 4, static_cast<uint32_t>(MSFToLBA(msf)));
}

} // namespace

std::unique_ptr<cTOC> TocFromReply(const uint8_t* pReply, size_t cbReply, TocAddressForm form) {
  if (!pReply || cbReply < kHeaderBytes) return nullptr;
  const uint8_t nFirst = pReply[2];
  const uint8_t nLast = pReply[3];
  if (nLast == 0 || nLast > kHighestTrackNumber || nFirst == 0 || nFirst > nLast) return nullptr;

  const size_t cbValid = std::min(cbReply, kDataLengthFieldBytes + endian::GetBE16(pReply));
  // The tracks from the first to the last, then the lead-out.
  const size_t nDescriptors = size_t{nLast} - nFirst + 2;
  if (kHeaderBytes + nDescriptors * kTrackDescriptorBytes > cbValid) return nullptr;

  auto toc = std::make_unique<cTOC>();
  toc->TrackCount(nLast + 1);
  for (size_t k = 0; k < nDescriptors; ++k) {
    std::array<uint8_t, kTrackDescriptorBytes> descriptor;
    std::memcpy(descriptor.data(), pReply + kHeaderBytes + k * kTrackDescriptorBytes,
                descriptor.size());
    if (form == TocAddressForm::MSF) AddressAsLBA(descriptor.data());
    toc->AddDescriptor(descriptor.data());
  }
  if (toc->track(toc->TrackCount())->TrackNumber() != kLeadOutTrackNumber) return nullptr;
  return toc;
}

} // namespace trackfuse
