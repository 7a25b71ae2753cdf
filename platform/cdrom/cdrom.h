#pragma once
// CD device control in the shape the CD classes expect of the platform:
// drive letters B to Z, a drive type query, opening a drive by its device
// path ("\\.\D:") and DeviceIoControl with the SCSI, CD-ROM and disk codes
// they send. Letters stand for this machine's optical drives (/dev/srN) and
// for virtual drives backed by CUE/BIN images (see trackfuse/Drives.h); both
// answer the same codes.
//
// Handles are file descriptors, so a FileRecord can hold one and close it.
//
// The records are the published ones in this machine's natural layout: those
// holding an address (SCSI_PASS_THROUGH_DIRECT) are larger on 64-bit than
// their 32-bit byte tables; fill Length and SenseInfoOffset with sizeof and
// offsetof, never with fixed numbers.
//
// The OS version query (GetOSVersion in Control/stream/mdlFunctions.h)
// reports platform identifier 2, so the pass-through and IOCTL methods run.

#include <cstddef>
#include <cstdint>

namespace trackfuse::cdrom {

using HANDLE = int;
inline constexpr HANDLE INVALID_HANDLE_VALUE = -1;

// Access rights and dispositions CreateFileA takes (as the file calls do).
inline constexpr uint32_t GENERIC_READ = 0x80000000u;
inline constexpr uint32_t GENERIC_WRITE = 0x40000000u;
inline constexpr uint32_t FILE_SHARE_READ = 1;
inline constexpr uint32_t FILE_SHARE_WRITE = 2;
inline constexpr uint32_t OPEN_EXISTING = 3;

// GetDriveTypeA results.
inline constexpr uint32_t DRIVE_UNKNOWN = 0;
inline constexpr uint32_t DRIVE_NO_ROOT_DIR = 1;
inline constexpr uint32_t DRIVE_CDROM = 5;

// GetLastError values the calls below leave.
inline constexpr uint32_t ERROR_SUCCESS = 0;
inline constexpr uint32_t ERROR_INVALID_FUNCTION = 1;
inline constexpr uint32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr uint32_t ERROR_ACCESS_DENIED = 5;
inline constexpr uint32_t ERROR_INVALID_HANDLE = 6;
inline constexpr uint32_t ERROR_NOT_READY = 21;
inline constexpr uint32_t ERROR_CRC = 23;
inline constexpr uint32_t ERROR_SECTOR_NOT_FOUND = 27;
inline constexpr uint32_t ERROR_GEN_FAILURE = 31;
inline constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
inline constexpr uint32_t ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr uint32_t ERROR_IO_DEVICE = 1117;

// The control codes served (device type << 16 | access << 14 | function << 2
// | method).
inline constexpr uint32_t IOCTL_SCSI_PASS_THROUGH_DIRECT = 0x0004D014;
inline constexpr uint32_t IOCTL_SCSI_GET_ADDRESS = 0x00041018;
inline constexpr uint32_t IOCTL_CDROM_READ_TOC = 0x00024000;
inline constexpr uint32_t IOCTL_CDROM_RAW_READ = 0x0002403E;
inline constexpr uint32_t IOCTL_DISK_GET_DRIVE_GEOMETRY = 0x00070000;
inline constexpr uint32_t IOCTL_DISK_EJECT_MEDIA = 0x00074808;
inline constexpr uint32_t IOCTL_DISK_LOAD_MEDIA = 0x0007480C;

// SCSI_PASS_THROUGH_DIRECT.DataIn
inline constexpr uint8_t SCSI_IOCTL_DATA_OUT = 0;
inline constexpr uint8_t SCSI_IOCTL_DATA_IN = 1;
inline constexpr uint8_t SCSI_IOCTL_DATA_UNSPECIFIED = 2;

// The pass-through request. The call returns 1 when the command was carried
// out, whatever the device answered: ScsiStatus (0 good, 2 check condition)
// and the sense bytes written at SenseInfoOffset tell how it went, and
// DataTransferLength is set to the bytes actually moved.
struct SCSI_PASS_THROUGH_DIRECT {
  uint16_t Length = sizeof(SCSI_PASS_THROUGH_DIRECT);
  uint8_t ScsiStatus = 0;
  uint8_t PathId = 0;
  uint8_t TargetId = 0;
  uint8_t Lun = 0;
  uint8_t CdbLength = 0;
  uint8_t SenseInfoLength = 0;
  uint8_t DataIn = SCSI_IOCTL_DATA_IN;
  uint32_t DataTransferLength = 0;
  uint32_t TimeOutValue = 0; // seconds
  void* DataBuffer = nullptr;
  uint32_t SenseInfoOffset = 0;
  uint8_t Cdb[16] = {};
};

// The request with the sense buffer after it, sent as both input and output.
struct SCSI_PASS_THROUGH_DIRECT_WITH_SENSE {
  SCSI_PASS_THROUGH_DIRECT Sptd;
  uint8_t SenseBuffer[16] = {};
};
inline constexpr uint32_t kSptdSenseOffset =
    offsetof(SCSI_PASS_THROUGH_DIRECT_WITH_SENSE, SenseBuffer);

struct SCSI_ADDRESS {
  uint32_t Length = sizeof(SCSI_ADDRESS);
  uint8_t PortNumber = 0;
  uint8_t PathId = 0;
  uint8_t TargetId = 0;
  uint8_t Lun = 0;
};
static_assert(sizeof(SCSI_ADDRESS) == 8);

// One descriptor of IOCTL_CDROM_READ_TOC: Address holds 0, minute, second,
// frame (the MSF of the track's start, LBA + 150).
struct TRACK_DATA {
  uint8_t Reserved = 0;
  uint8_t Control : 4 = 0;
  uint8_t Adr : 4 = 0;
  uint8_t TrackNumber = 0;
  uint8_t Reserved1 = 0;
  uint8_t Address[4] = {};
};
static_assert(sizeof(TRACK_DATA) == 8);

inline constexpr int MAXIMUM_NUMBER_TRACKS = 100;
inline constexpr uint8_t kLeadOutTrackNumber = 0xAA;

// Length is big-endian and counts the bytes after it; the descriptors run
// from FirstTrack to LastTrack, then the lead-out.
struct CDROM_TOC {
  uint8_t Length[2] = {};
  uint8_t FirstTrack = 0;
  uint8_t LastTrack = 0;
  TRACK_DATA TrackData[MAXIMUM_NUMBER_TRACKS];
};
static_assert(sizeof(CDROM_TOC) == 804);

enum TRACK_MODE_TYPE : uint32_t {
  YellowMode2 = 0,
  XAForm2 = 1,
  CDDA = 2,
};

// Input of IOCTL_CDROM_RAW_READ: DiskOffset is LBA x 2048 (bytes of cooked
// sectors), the output SectorCount x 2352 bytes. Only CDDA is served.
struct RAW_READ_INFO {
  int64_t DiskOffset = 0;
  uint32_t SectorCount = 0;
  TRACK_MODE_TYPE TrackMode = CDDA;
};
static_assert(sizeof(RAW_READ_INFO) == 16);

struct DISK_GEOMETRY {
  int64_t Cylinders = 0;
  uint32_t MediaType = 0;
  uint32_t TracksPerCylinder = 0;
  uint32_t SectorsPerTrack = 0;
  uint32_t BytesPerSector = 0;
};
static_assert(sizeof(DISK_GEOMETRY) == 24);
inline constexpr uint32_t RemovableMedia = 11;

inline constexpr int32_t kRawSectorBytes = 2352;
inline constexpr int32_t kCookedSectorBytes = 2048;

// "D:" or "D:\" -> DRIVE_CDROM for a letter that has a drive, else
// DRIVE_NO_ROOT_DIR (and DRIVE_UNKNOWN for text that names no letter).
uint32_t GetDriveTypeA(const char* lpRootPathName);

// Opens "\\.\X:" (the letter in either case). Read access is enough for the
// CD-ROM codes; pass-through needs read and write, as on the original
// platform, and is refused where the device does not allow writing.
// INVALID_HANDLE_VALUE on failure, with GetLastError set.
HANDLE CreateFileA(const char* lpFileName, uint32_t dwDesiredAccess, uint32_t dwShareMode,
                   uint32_t dwCreationDisposition);
// 1, or 0 for a handle that was not open. Closing with close(2) is as good.
int32_t CloseHandle(HANDLE hObject);

// 1 on success, 0 on failure with GetLastError set. The buffers are the
// caller's; nothing is read or written past the sizes given. The call has
// completed when it returns (no overlapped operation).
int32_t DeviceIoControl(HANDLE hDevice, uint32_t dwIoControlCode, void* lpInBuffer,
                        uint32_t nInBufferSize, void* lpOutBuffer, uint32_t nOutBufferSize,
                        uint32_t* lpBytesReturned, void* lpOverlapped);

// The last failure of the calls above on this thread.
uint32_t GetLastError();

} // namespace trackfuse::cdrom
