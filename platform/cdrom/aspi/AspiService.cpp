#include "platform/cdrom/aspi/AspiService.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>

#include "platform/cdrom/LinuxCdromDrive.h"
#include "platform/common/Endian.h"

namespace trackfuse::aspi {

namespace {

// The field is padded with blanks and has no terminating zero. "ASPI for WIN32" has 14 characters
// and gets two blanks; anything over 16 is cut.
void PutText(uint8_t (&field)[16], const char* sText) {
  std::memset(field, ' ', sizeof field);
  std::memcpy(field, sText, std::min(std::strlen(sText), sizeof field));
}

} // namespace

uint32_t AspiService::SupportInfo() const {
  // Status in the second byte, adapter count in the lowest, so two adapters give a low byte of 2.
  return (static_cast<uint32_t>(SS_COMP) << 8) | registry_.AdapterCount();
}

uint8_t AspiService::Send(void* pSrb) {
  if (!pSrb) return SS_INVALID_SRB;
  // Depends on every record type beginning with the same header fields. The caller must supply a
  // record as large as its command implies, since only the command tells the type.
  auto* header = static_cast<SRB_Header*>(pSrb);
  uint8_t status = SS_INVALID_CMD;
  switch (header->SRB_Cmd) {
  case SC_HA_INQUIRY:
    status = HostAdapterInquiry(*static_cast<SRB_HAInquiry*>(pSrb));
    break;
  case SC_GET_DEV_TYPE:
    status = DeviceType(*static_cast<SRB_GDEVBlock*>(pSrb));
    break;
  case SC_GET_DISK_INFO:
    status = DiskInfo(*static_cast<SRB_GetDiskInfo*>(pSrb));
    break;
  case SC_EXEC_SCSI_CMD:
    // The record's status is set, and its completion routine called, inside.
    return ExecScsi(*static_cast<SRB_ExecSCSICmd*>(pSrb));
  default:
    break;
  }
  header->SRB_Status = status;
  return status;
}

uint8_t AspiService::HostAdapterInquiry(SRB_HAInquiry& srb) const {
  if (srb.SRB_HaId >= registry_.AdapterCount()) return SS_INVALID_HA;
  srb.HA_Count = registry_.AdapterCount();
  srb.HA_SCSI_ID = 7;
  PutText(srb.HA_ManagerId, "ASPI for WIN32");
  PutText(srb.HA_Identifier,
          srb.SRB_HaId == registry_.VirtualPort() ? "Trackfuse virtual" : "Linux SG_IO");
  std::memset(srb.HA_Unique, 0, sizeof srb.HA_Unique);
  srb.HA_Unique[3] = kMaxTargets;
  // Follows the target count in byte 3 and fills bytes 4 to 7, lowest byte first: 0x10000 is
  // stored as 0, 0, 1, 0.
  endian::PutLE32(&srb.HA_Unique[4], kMaxTransfer);
  return SS_COMP;
}

uint8_t AspiService::DeviceType(SRB_GDEVBlock& srb) {
  if (srb.SRB_HaId >= registry_.AdapterCount()) return SS_INVALID_HA;
  if (!registry_.FindByAddress(srb.SRB_HaId, srb.SRB_Target, srb.SRB_Lun)) return SS_NO_DEVICE;
  srb.SRB_DeviceType = DTYPE_CDROM;
  return SS_COMP;
}

uint8_t AspiService::DiskInfo(SRB_GetDiskInfo& srb) {
  // Checked before the address lookup, so that a caller scanning the bus can tell an adapter that
  // does not exist from an empty address.
  if (srb.SRB_HaId >= registry_.AdapterCount()) return SS_INVALID_HA;
  const std::optional<cdrom::DriveSlot> slot =
      registry_.FindByAddress(srb.SRB_HaId, srb.SRB_Target, srb.SRB_Lun);
  if (!slot) return SS_NO_DEVICE;
  srb.SRB_DriveFlags = 0;
  // Drives count from A as 0, so D gives 3.
  srb.SRB_Int13HDriveInfo = static_cast<uint8_t>(slot->cLetter - 'A');
  return SS_COMP;
}

uint8_t AspiService::ExecScsi(SRB_ExecSCSICmd& srb) {
  auto finish = [&srb](uint8_t status) {
    srb.SRB_Status = status;
    // Posting: the routine hears of the request once it is done.
    if ((srb.SRB_Flags & SRB_POSTING) && srb.SRB_PostProc)
      reinterpret_cast<void (*)(SRB_ExecSCSICmd*)>(srb.SRB_PostProc)(&srb);
    return status;
  };
  srb.SRB_HaStat = HASTAT_OK;
  srb.SRB_TargStat = STATUS_GOOD;
  // An event handle has no meaning here; a caller waiting on one would wait
  // for ever.
  if (srb.SRB_Flags & SRB_EVENT_NOTIFY) return finish(SS_INVALID_SRB);
  if ((srb.SRB_Flags & SRB_DIR_IN) && (srb.SRB_Flags & SRB_DIR_OUT)) return finish(SS_INVALID_SRB);
  if (srb.SRB_CDBLen == 0 || srb.SRB_CDBLen > sizeof srb.CDBByte ||
      (srb.SRB_BufLen > 0 && !srb.SRB_BufPointer))
    return finish(SS_INVALID_SRB);
  if (srb.SRB_HaId >= registry_.AdapterCount()) return finish(SS_INVALID_HA);
  const std::optional<cdrom::DriveSlot> slot =
      registry_.FindByAddress(srb.SRB_HaId, srb.SRB_Target, srb.SRB_Lun);
  if (!slot) return finish(SS_NO_DEVICE);

  cdrom::ScsiRequest request;
  request.pCdb = srb.CDBByte;
  request.cbCdb = srb.SRB_CDBLen;
  request.direction = srb.SRB_Flags & SRB_DIR_OUT  ? cdrom::DataDirection::kOut
                      : srb.SRB_Flags & SRB_DIR_IN ? cdrom::DataDirection::kIn
                                                   : cdrom::DataDirection::kNone;
  request.pData = srb.SRB_BufPointer;
  request.cbData = srb.SRB_BufLen;
  cdrom::ScsiReply reply;
  if (slot->IsVirtual()) {
    reply = slot->virtualDrive->ExecuteScsi(request);
  } else {
    const int fd = registry_.SharedDescriptor(slot->cLetter);
    if (fd < 0) return finish(SS_NO_DEVICE);
    reply = cdrom::LinuxCdromDrive(fd).ExecuteScsi(request);
  }
  if (!reply.bDelivered) {
    srb.SRB_HaStat = HASTAT_SEL_TO;
    return finish(SS_ERR);
  }
  srb.SRB_TargStat = reply.status;
  std::memset(srb.SenseArea, 0, sizeof srb.SenseArea);
  if (reply.status != STATUS_GOOD) {
    reply.sense.CopyTo(
        std::span(srb.SenseArea).first(std::min<size_t>(srb.SRB_SenseLen, sizeof srb.SenseArea)));
    return finish(SS_ERR);
  }
  return finish(SS_COMP);
}

} // namespace trackfuse::aspi
