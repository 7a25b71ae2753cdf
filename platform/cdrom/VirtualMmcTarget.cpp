#include "platform/cdrom/VirtualMmcTarget.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/cdrom/VirtualDrive.h"
#include "platform/common/Endian.h"

namespace trackfuse::cdrom {

namespace {

// Command length by the top three bits of the opcode; 0 marks a group that is refused. READ CD,
// 0xBE, is in group 5 and needs 12 bytes. The handlers index the command block without further
// checks because Execute has enforced this length.
constexpr uint8_t kCdbLengthOfGroup[8] = {6, 10, 10, 0, 16, 12, 0, 0};

// Standard inquiry data: a removable CD/DVD device.
std::array<uint8_t, 36> InquiryData() {
  // The last value, 31, is the number of bytes that follow the fifth: 36 - 5.
  std::array<uint8_t, 36> data = {0x05, 0x80, 0x05, 0x02, 31};
  std::memcpy(&data[8], VirtualDrive::kVendor, 8);
  std::memcpy(&data[16], VirtualDrive::kProduct, 16);
  std::memcpy(&data[32], VirtualDrive::kRevision, 4);
  return data;
}

} // namespace

ScsiReply VirtualMmcTarget::Execute(const ScsiRequest& request) {
  if (!request.pCdb || request.cbCdb == 0) return ScsiReply::Check(SenseData::InvalidOpcode());
  const uint8_t opcode = request.pCdb[0];
  if (request.cbCdb < kCdbLengthOfGroup[opcode >> 5] || kCdbLengthOfGroup[opcode >> 5] == 0)
    return ScsiReply::Check(SenseData::InvalidOpcode());
  if (request.cbData > 0 && !request.pData) return ScsiReply::Check(SenseData::InvalidFieldInCdb());
  switch (opcode) {
  case kInquiry:
    return Inquiry(request);
  case kTestUnitReady:
    return TestUnitReady();
  case kReadToc:
    return ReadToc(request);
  case kStartStopUnit:
    return StartStopUnit(request);
  case kReadCd:
    return ReadCd(request);
  default:
    return ScsiReply::Check(SenseData::InvalidOpcode());
  }
}

ScsiReply VirtualMmcTarget::Reply(const ScsiRequest& request, std::span<const uint8_t> reply,
                                  uint32_t cbAllocation) {
  if (request.direction == DataDirection::kOut)
    return ScsiReply::Check(SenseData::InvalidFieldInCdb());
  const uint32_t cb = std::min({static_cast<uint32_t>(reply.size()), cbAllocation, request.cbData});
  if (cb > 0) std::memcpy(request.pData, reply.data(), cb);
  return ScsiReply::Good(cb);
}

ScsiReply VirtualMmcTarget::Inquiry(const ScsiRequest& request) {
  const uint8_t* cdb = request.pCdb;
  // Vital product data pages are not offered.
  if (cdb[1] & 0x01 || cdb[2] != 0) return ScsiReply::Check(SenseData::InvalidFieldInCdb());
  static const std::array<uint8_t, 36> data = InquiryData();
  return Reply(request, data, endian::GetBE16(cdb + 3));
}

ScsiReply VirtualMmcTarget::TestUnitReady() {
  SenseData sense;
  return drive_.Ready(sense) ? ScsiReply::Good(0) : ScsiReply::Check(sense);
}

ScsiReply VirtualMmcTarget::ReadToc(const ScsiRequest& request) {
  const uint8_t* cdb = request.pCdb;
  const TocAddressForm form = cdb[1] & 0x02 ? TocAddressForm::MSF : TocAddressForm::LBA;
  // The format is in byte 2, or in the two top bits of byte 9 as older
  // programs send it.
  const uint8_t format = (cdb[2] & 0x0F) | (cdb[9] >> 6);
  if (format != 0) return ScsiReply::Check(SenseData::InvalidFieldInCdb());
  SenseData sense;
  if (!drive_.Ready(sense)) return ScsiReply::Check(sense);
  const std::vector<uint8_t> reply =
      TocReply::Build(drive_.TocEntries(), drive_.Image().Layout().lLeadOutLBA, form, cdb[6]);
  if (reply.empty()) return ScsiReply::Check(SenseData::InvalidFieldInCdb());
  return Reply(request, reply, endian::GetBE16(cdb + 7));
}

ScsiReply VirtualMmcTarget::StartStopUnit(const ScsiRequest& request) {
  // 0x02 ejects and 0x03 loads. Without the load/eject bit, or with a power condition in the top
  // four bits, nothing happens, yet the command succeeds.
  const uint8_t control = request.pCdb[4];
  const bool bLoadEject = control & 0x02;
  const bool bStart = control & 0x01;
  // A power condition, or spinning up and down, changes nothing here.
  if ((control & 0xF0) == 0 && bLoadEject) {
    if (bStart)
      drive_.Load();
    else
      drive_.Eject();
  }
  return ScsiReply::Good(0);
}

ScsiReply VirtualMmcTarget::ReadCd(const ScsiRequest& request) {
  const uint8_t* cdb = request.pCdb;
  // The type is in bits 2 to 4: a byte of 0x04 gives 1, CD-DA, and 0x00 gives 0, any type.
  const uint8_t sectorType = (cdb[1] >> 2) & 0x07;
  const uint8_t fields = cdb[9];
  // Every sector is CD-DA: any type or CD-DA is fine; of an audio sector
  // there is the whole 2352 bytes (user data, with or without the header
  // and error fields that it does not have) or nothing.
  if ((sectorType != 0 && sectorType != 1) || cdb[10] != 0 || (fields & 0x06) != 0 ||
      request.direction == DataDirection::kOut)
    return ScsiReply::Check(SenseData::InvalidFieldInCdb());
  const bool bUserData = fields & 0x10;
  const int32_t lLBA = static_cast<int32_t>(endian::GetBE32(cdb + 2));
  const uint32_t lCount = (static_cast<uint32_t>(cdb[6]) << 16) | endian::GetBE16(cdb + 7);
  SenseData sense;
  if (!drive_.Ready(sense)) return ScsiReply::Check(sense);
  // Comes after the readiness check, so a read of nothing still reports a missing disc, but its
  // address is not checked.
  if (!bUserData || lCount == 0) return ScsiReply::Good(0);
  // The count has 24 bits, and at 2352 bytes each the product can exceed 32 bits, hence the wider
  // type. Once it is known to fit in cbData, the 32-bit products below cannot overflow.
  if (static_cast<uint64_t>(lCount) * kRawSectorBytes > request.cbData)
    return ScsiReply::Check(SenseData::InvalidFieldInCdb());
  uint32_t lRead = 0;
  // ReadAudio checks readiness again under its lock, as the tray may have opened since the check
  // above. On failure the reply still counts the good sectors: 4 of them make 9408 bytes.
  if (!drive_.ReadAudio(lLBA, lCount, request.pData, sense, lRead))
    return ScsiReply::Check(sense, lRead * kRawSectorBytes);
  return ScsiReply::Good(lCount * kRawSectorBytes);
}

} // namespace trackfuse::cdrom
