/*
 * Carries out each drive operation on the selected drive by SCSI pass-through. A public method
 * takes the selected drive, wraps it in a sender and hands that to a shared Scsi routine, which
 * builds the command and calls back into ExecCommand. There one DeviceIoControl call is made and
 * reduced to a ScsiOutcome. With no drive selected nothing is sent and the method reports failure.
 */
#include "Control/cd/cdSPTI.h"

#include <algorithm>
#include <cstring>

namespace trackfuse {

namespace {
constexpr uint8_t kScsiStatusGood = 0;
// What is asked of the drive; the buffer has room for more.
constexpr uint8_t kSenseBytes = 14;
} // namespace

int32_t cdSPTI::InitMe() {
  return OpenDrives(GENERIC_READ | GENERIC_WRITE, [](DriveDevice& drive) {
    InquiryNames names = ScsiInquire(SendTo(drive));
    drive.Vendor = std::move(names.Vendor);
    drive.Product = std::move(names.Product);
    drive.Revision = std::move(names.Revision);
  });
}

int32_t cdSPTI::GetTOC(std::unique_ptr<cTOC>& toc) {
  const DriveDevice* pDrive = Drives_.Selected();
  return pDrive ? ScsiReadTOC(SendTo(*pDrive), toc) : CDA_NO_DEVICE;
}

int32_t cdSPTI::ReadSectorsRAW(int32_t lLBA, int32_t lSectors, void* pBuffer) {
  const DriveDevice* pDrive = Drives_.Selected();
  // A missing drive gives the same code as a failed read, so callers of this method have one
  // failure value to test.
  return pDrive ? ScsiReadSectors(SendTo(*pDrive), lLBA, lSectors, pBuffer) : CDA_READ_FAILED;
}

int32_t cdSPTI::OpenCD() {
  const DriveDevice* pDrive = Drives_.Selected();
  return pDrive ? ScsiStartStop(SendTo(*pDrive), false) : CDA_NO_DEVICE;
}

int32_t cdSPTI::CloseCD() {
  const DriveDevice* pDrive = Drives_.Selected();
  return pDrive ? ScsiStartStop(SendTo(*pDrive), true) : CDA_NO_DEVICE;
}

bool cdSPTI::IsDiscPresent() {
  const DriveDevice* pDrive = Drives_.Selected();
  return pDrive && ScsiUnitReady(SendTo(*pDrive));
}

ScsiSend cdSPTI::SendTo(const DriveDevice& device) {
  // The sender keeps a reference, not a copy, so the device must outlive it; here each sender is
  // used up within the call that made it.
  return [&device](const ScsiCommand& command, void* pData, uint32_t cbData) {
    return ExecCommand(device, command, pData, cbData);
  };
}

ScsiOutcome cdSPTI::ExecCommand(const DriveDevice& device, const ScsiCommand& command, void* pData,
                                uint32_t cbData) {
  // Zeroed so that a sense buffer the drive never fills has response code 0, which
  // SenseReportsError takes as no error.
  cdrom::SCSI_PASS_THROUGH_DIRECT_WITH_SENSE request{};
  cdrom::SCSI_PASS_THROUGH_DIRECT& sptd = request.Sptd;
  sptd.Length = sizeof(cdrom::SCSI_PASS_THROUGH_DIRECT);
  sptd.CdbLength = command.Length;
  sptd.SenseInfoLength = kSenseBytes;
  sptd.DataIn = cdrom::SCSI_IOCTL_DATA_IN;
  sptd.DataTransferLength = pData ? cbData : 0;
  sptd.TimeOutValue = kTimeOutSeconds;
  sptd.DataBuffer = pData && cbData ? pData : nullptr;
  sptd.SenseInfoOffset = cdrom::kSptdSenseOffset;
  std::memcpy(sptd.Cdb, command.Cdb.data(), sizeof sptd.Cdb);

  uint32_t cbReturned = 0;
  const bool bCarriedOut =
      cdrom::DeviceIoControl(device.File.Handle, IOCTL_SCSI_PASS_THROUGH_DIRECT, &request,
                             sizeof request, &request, sizeof request, &cbReturned, nullptr) != 0;
  // The call succeeds whenever the command reached the drive; only the
  // status and the sense data say whether the drive did what was asked.
  ScsiOutcome outcome;
  // Status and sense must both be clean: a recovered error passes only if the status is also good.
  outcome.bSucceeded = bCarriedOut && sptd.ScsiStatus == kScsiStatusGood &&
                       !SenseReportsError(request.SenseBuffer, sizeof request.SenseBuffer);
  // The driver writes the count actually moved back into DataTransferLength; it is capped at the
  // size asked for, and a failed command counts as 0 bytes.
  outcome.cbTransferred =
      outcome.bSucceeded ? std::min(sptd.DataTransferLength, pData ? cbData : 0u) : 0;
  return outcome;
}

} // namespace trackfuse
