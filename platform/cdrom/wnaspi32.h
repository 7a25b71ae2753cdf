#pragma once
// The ASPI for Win32 interface of libtrackfuse-aspi.so (bound as
// "wnaspi32.dll"): its two exports and the request records they take, in
// this machine's natural layout (the records holding addresses are larger on
// 64-bit than their 32-bit byte tables; use the field names).
//
// Every request has completed when SendASPI32Command returns: SRB_Status is
// never left at SS_PENDING. Adapters, targets and LUNs are those the address
// query (IOCTL_SCSI_GET_ADDRESS) reports for each drive letter: PortNumber
// is the adapter, TargetId the target, Lun the LUN.

#include <cstdint>

namespace trackfuse::aspi {

// Commands (SRB_Cmd).
inline constexpr uint8_t SC_HA_INQUIRY = 0x00;
inline constexpr uint8_t SC_GET_DEV_TYPE = 0x01;
inline constexpr uint8_t SC_EXEC_SCSI_CMD = 0x02;
inline constexpr uint8_t SC_ABORT_SRB = 0x03;
inline constexpr uint8_t SC_RESET_DEV = 0x04;
inline constexpr uint8_t SC_GET_DISK_INFO = 0x06;

// SRB_Status values.
inline constexpr uint8_t SS_PENDING = 0x00;
inline constexpr uint8_t SS_COMP = 0x01;
inline constexpr uint8_t SS_ABORTED = 0x02;
inline constexpr uint8_t SS_ERR = 0x04;
inline constexpr uint8_t SS_INVALID_CMD = 0x80;
inline constexpr uint8_t SS_INVALID_HA = 0x81;
inline constexpr uint8_t SS_NO_DEVICE = 0x82;
inline constexpr uint8_t SS_INVALID_SRB = 0xE0;
inline constexpr uint8_t SS_BUFFER_TOO_BIG = 0xE6;
inline constexpr uint8_t SS_NO_ADAPTERS = 0xE8;

// SRB_Flags.
inline constexpr uint8_t SRB_POSTING = 0x01;
inline constexpr uint8_t SRB_DIR_IN = 0x08;
inline constexpr uint8_t SRB_DIR_OUT = 0x10;
inline constexpr uint8_t SRB_EVENT_NOTIFY = 0x40;

// SRB_HaStat and SRB_TargStat.
inline constexpr uint8_t HASTAT_OK = 0x00;
inline constexpr uint8_t HASTAT_SEL_TO = 0x11;
inline constexpr uint8_t HASTAT_DO_DU = 0x12;
inline constexpr uint8_t STATUS_GOOD = 0x00;
inline constexpr uint8_t STATUS_CHKCOND = 0x02;

inline constexpr uint8_t DTYPE_CDROM = 0x05;
inline constexpr int SENSE_LEN = 14;

struct SRB_Header {
  uint8_t SRB_Cmd = 0;
  uint8_t SRB_Status = 0;
  uint8_t SRB_HaId = 0;
  uint8_t SRB_Flags = 0;
  uint32_t SRB_Hdr_Rsvd = 0;
};

struct SRB_HAInquiry {
  uint8_t SRB_Cmd = SC_HA_INQUIRY;
  uint8_t SRB_Status = 0;
  uint8_t SRB_HaId = 0;
  uint8_t SRB_Flags = 0;
  uint32_t SRB_Hdr_Rsvd = 0;
  uint8_t HA_Count = 0;
  uint8_t HA_SCSI_ID = 0;
  uint8_t HA_ManagerId[16] = {};
  uint8_t HA_Identifier[16] = {};
  // Bytes 0-1 buffer alignment mask, 2 residual byte support, 3 the most
  // targets (0 meaning 8), 4-7 the longest transfer.
  uint8_t HA_Unique[16] = {};
  uint16_t HA_Rsvd1 = 0;
};
static_assert(sizeof(SRB_HAInquiry) == 60);

struct SRB_GDEVBlock {
  uint8_t SRB_Cmd = SC_GET_DEV_TYPE;
  uint8_t SRB_Status = 0;
  uint8_t SRB_HaId = 0;
  uint8_t SRB_Flags = 0;
  uint32_t SRB_Hdr_Rsvd = 0;
  uint8_t SRB_Target = 0;
  uint8_t SRB_Lun = 0;
  uint8_t SRB_DeviceType = 0;
  uint8_t SRB_Rsvd1 = 0;
};
static_assert(sizeof(SRB_GDEVBlock) == 12);

struct SRB_GetDiskInfo {
  uint8_t SRB_Cmd = SC_GET_DISK_INFO;
  uint8_t SRB_Status = 0;
  uint8_t SRB_HaId = 0;
  uint8_t SRB_Flags = 0;
  uint32_t SRB_Hdr_Rsvd = 0;
  uint8_t SRB_Target = 0;
  uint8_t SRB_Lun = 0;
  uint8_t SRB_DriveFlags = 0;
  uint8_t SRB_Int13HDriveInfo = 0; // the drive letter's number, 0 for A
  uint8_t SRB_Heads = 0;
  uint8_t SRB_Sectors = 0;
  uint8_t SRB_Rsvd1[10] = {};
};
static_assert(sizeof(SRB_GetDiskInfo) == 24);

struct SRB_ExecSCSICmd {
  uint8_t SRB_Cmd = SC_EXEC_SCSI_CMD;
  uint8_t SRB_Status = 0;
  uint8_t SRB_HaId = 0;
  uint8_t SRB_Flags = 0;
  uint32_t SRB_Hdr_Rsvd = 0;
  uint8_t SRB_Target = 0;
  uint8_t SRB_Lun = 0;
  uint16_t SRB_Rsvd1 = 0;
  uint32_t SRB_BufLen = 0;
  uint8_t* SRB_BufPointer = nullptr;
  uint8_t SRB_SenseLen = SENSE_LEN;
  uint8_t SRB_CDBLen = 0;
  uint8_t SRB_HaStat = 0;
  uint8_t SRB_TargStat = 0;
  // With SRB_POSTING: called as void(SRB_ExecSCSICmd*) once the request is
  // done, before SendASPI32Command returns. SRB_EVENT_NOTIFY is refused.
  void* SRB_PostProc = nullptr;
  uint8_t SRB_Rsvd2[20] = {};
  uint8_t CDBByte[16] = {};
  uint8_t SenseArea[SENSE_LEN + 2] = {};
};

// Bits 15-8 SS_COMP (or SS_NO_ADAPTERS), bits 7-0 the number of adapters.
using GetASPI32SupportInfoFn = uint32_t (*)();
// The outcome is in the record; the value returned is its SRB_Status.
using SendASPI32CommandFn = uint32_t (*)(void* lpSRB);

} // namespace trackfuse::aspi

extern "C" {
uint32_t GetASPI32SupportInfo();
uint32_t SendASPI32Command(void* lpSRB);
}
