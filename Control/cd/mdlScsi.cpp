/*
 * Builds the MMC command blocks and runs drive operations through a sender the caller supplies, so
 * nothing here knows how a command reaches the drive. Each operation sends one command once,
 * without retrying, and turns the ScsiOutcome into names, a contract code or a bool. No state is
 * kept between calls.
 */
#include "Control/cd/mdlScsi.h"

#include <algorithm>
#include <array>
#include <span>

#include "Control/cd/TocReply.h"
#include "Control/cd/cCDAccess.h"
#include "Control/cd/mdlCD.h"
#include "Control/cd/mdlDevIO.h"
#include "platform/common/Endian.h"

namespace trackfuse {

namespace {

constexpr uint8_t kOpInquiry = 0x12;
constexpr uint8_t kOpTestUnitReady = 0x00;
constexpr uint8_t kOpReadToc = 0x43;
constexpr uint8_t kOpStartStopUnit = 0x1B;
constexpr uint8_t kOpReadCd = 0xBE;
// Sync, all headers, user data, EDC/ECC: the whole raw sector.
constexpr uint8_t kReadCdWholeSector = 0xF8;
constexpr uint8_t kLoadEject = 0x02;
constexpr uint8_t kStart = 0x01;
// READ CD counts sectors in three bytes.
constexpr int32_t kMaxReadCdSectors = 0xFFFFFF;

constexpr uint8_t kSenseKeyNoSense = 0x0;
constexpr uint8_t kSenseKeyRecovered = 0x1;

// Bytes not set by a builder stay zero, and the builders rely on that for the fields they leave
// out.
ScsiCommand Command(uint8_t nLength, uint8_t nOperation) {
  ScsiCommand command;
  command.Length = nLength;
  command.Cdb[0] = nOperation;
  return command;
}

} // namespace

ScsiCommand InquiryCommand() {
  ScsiCommand command = Command(6, kOpInquiry);
  command.Cdb[4] = kInquiryBytes;
  return command;
}

ScsiCommand TestUnitReadyCommand() { return Command(6, kOpTestUnitReady); }

ScsiCommand ReadTocCommand() {
  ScsiCommand command = Command(10, kOpReadToc);
  // Bytes 7 and 8 hold the room for the reply. The address-form bit in byte 1 stays clear, which
  // must agree with the LBA form ScsiReadTOC parses.
  endian::PutBE16(command.Cdb.data() + 7, kTocReplyBytes);
  return command;
}

ScsiCommand StartStopUnitCommand(bool bLoad) {
  ScsiCommand command = Command(6, kOpStartStopUnit);
  command.Cdb[4] = bLoad ? (kLoadEject | kStart) : kLoadEject;
  return command;
}

ScsiCommand ReadCdCommand(int32_t lLBA, int32_t lSectors) {
  ScsiCommand command = Command(12, kOpReadCd);
  // A negative address travels as two's complement: -150 is sent as FF FF FF 6A.
  endian::PutBE32(command.Cdb.data() + 2, static_cast<uint32_t>(lLBA));
  // High byte first, so 300 sectors become 00 01 2C. Higher bits would be lost, which is why
  // ScsiReadSectors checks the range first.
  command.Cdb[6] = static_cast<uint8_t>(lSectors >> 16);
  command.Cdb[7] = static_cast<uint8_t>(lSectors >> 8);
  command.Cdb[8] = static_cast<uint8_t>(lSectors);
  command.Cdb[9] = kReadCdWholeSector;
  return command;
}

bool SenseReportsError(const uint8_t* pSense, size_t cbSense) {
  if (!pSense || cbSense < 3) return false;
  const uint8_t nResponse = pSense[0] & 0x7F;
  uint8_t nKey;
  // Fixed format has the key in byte 2, descriptor format in byte 1. For example, 70 00 02 yields
  // key 2, not ready, and so an error.
  if (nResponse == 0x70 || nResponse == 0x71)
    nKey = pSense[2] & 0x0F;
  else if (nResponse == 0x72 || nResponse == 0x73)
    nKey = pSense[1] & 0x0F;
  else
    return false;
  return nKey != kSenseKeyNoSense && nKey != kSenseKeyRecovered;
}

InquiryNames ScsiInquire(const ScsiSend& send) {
  std::array<uint8_t, kInquiryBytes> reply{};
  if (!send(InquiryCommand(), reply.data(), reply.size()).bSucceeded) return {};
  return {TextFromBytes(reply.data() + 8, 8), TextFromBytes(reply.data() + 16, 16),
          TextFromBytes(reply.data() + 32, 4)};
}

int32_t ScsiReadTOC(const ScsiSend& send, std::unique_ptr<cTOC>& toc) {
  std::array<uint8_t, kTocReplyBytes> reply{};
  const ScsiOutcome outcome = send(ReadTocCommand(), reply.data(), reply.size());
  if (!outcome.bSucceeded) return CDA_FAILED;
  // Only the bytes delivered are parsed, so the zero padding of the array is not mistaken for part
  // of the reply.
  std::unique_ptr<cTOC> read =
      TocFromReply(std::span(reply).first(std::min<size_t>(outcome.cbTransferred, reply.size())),
                   TocAddressForm::LBA);
  if (!read) return CDA_FAILED;
  // The caller's table is replaced only after a successful parse; on failure it keeps what it had.
  toc = std::move(read);
  return CDA_OK;
}

int32_t ScsiReadSectors(const ScsiSend& send, int32_t lLBA, int32_t lSectors, void* pBuffer) {
  if (!pBuffer || lSectors <= 0 || lSectors > kMaxReadCdSectors) return CDA_READ_FAILED;
  // Multiplied in 64 bits because the largest sector count passes 32 bits. The byte limit is the
  // tighter one: at most 1826091 sectors fit.
  const uint64_t cbWanted = uint64_t{static_cast<uint32_t>(lSectors)} * kRawSectorBytes;
  if (cbWanted > UINT32_MAX) return CDA_READ_FAILED;
  const auto cbData = static_cast<uint32_t>(cbWanted);
  const ScsiOutcome outcome = send(ReadCdCommand(lLBA, lSectors), pBuffer, cbData);
  // A short transfer leaves part of the buffer as it was: no sound to deliver.
  return outcome.bSucceeded && outcome.cbTransferred == cbData ? CDA_OK : CDA_READ_FAILED;
}

int32_t ScsiStartStop(const ScsiSend& send, bool bLoad) {
  return send(StartStopUnitCommand(bLoad), nullptr, 0).bSucceeded ? CDA_OK : CDA_FAILED;
}

bool ScsiUnitReady(const ScsiSend& send) {
  // Any failure reads as not ready, whether the drive has no disc or the command never reached it.
  return send(TestUnitReadyCommand(), nullptr, 0).bSucceeded;
}

} // namespace trackfuse
