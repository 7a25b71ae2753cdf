#include "platform/cdrom/DeviceControlCall.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <span>

#include "platform/cdrom/Msf.h"
#include "platform/common/Endian.h"

namespace trackfuse::cdrom {

namespace {

DataDirection DirectionOf(uint8_t dataIn) {
  switch (dataIn) {
  case SCSI_IOCTL_DATA_IN:
    return DataDirection::kIn;
  case SCSI_IOCTL_DATA_OUT:
    return DataDirection::kOut;
  default:
    return DataDirection::kNone;
  }
}

// Nominal figures, as a CD has no such geometry: 32 * 64 makes 2048 sectors a cylinder.
constexpr uint32_t kGeometrySectorsPerTrack = 32;
constexpr uint32_t kGeometryTracksPerCylinder = 64;

} // namespace

uint32_t DeviceControlCall::Run(uint32_t dwIoControlCode, const DeviceBuffers& buffers,
                                uint32_t& cbReturned) {
  cbReturned = 0;
  // After this check, a handler that finds a buffer large enough also knows that its pointer is
  // not null.
  if ((buffers.cbIn > 0 && !buffers.pIn) || (buffers.cbOut > 0 && !buffers.pOut))
    return ERROR_INVALID_PARAMETER;
  switch (dwIoControlCode) {
  case IOCTL_SCSI_PASS_THROUGH_DIRECT:
    return PassThrough(buffers, cbReturned);
  case IOCTL_SCSI_GET_ADDRESS:
    if (buffers.cbOut < sizeof(SCSI_ADDRESS)) return ERROR_INSUFFICIENT_BUFFER;
    std::memcpy(buffers.pOut, &address_, sizeof address_);
    cbReturned = sizeof address_;
    return ERROR_SUCCESS;
  case IOCTL_CDROM_READ_TOC:
    return ReadToc(buffers, cbReturned);
  case IOCTL_CDROM_RAW_READ:
    return RawRead(buffers, cbReturned);
  case IOCTL_DISK_GET_DRIVE_GEOMETRY:
    return Geometry(buffers, cbReturned);
  case IOCTL_DISK_EJECT_MEDIA:
    return drive_.Eject();
  case IOCTL_DISK_LOAD_MEDIA:
    return drive_.Load();
  default:
    return ERROR_INVALID_FUNCTION;
  }
}

uint32_t DeviceControlCall::PassThrough(const DeviceBuffers& buffers, uint32_t& cbReturned) {
  // Sending commands takes a handle opened for reading and writing.
  if (!bCanWrite_) return ERROR_ACCESS_DENIED;
  if (buffers.cbIn < sizeof(SCSI_PASS_THROUGH_DIRECT) ||
      buffers.cbOut < sizeof(SCSI_PASS_THROUGH_DIRECT))
    return ERROR_INVALID_PARAMETER;
  SCSI_PASS_THROUGH_DIRECT sptd;
  std::memcpy(&sptd, buffers.pIn, sizeof sptd);
  if (sptd.Length != sizeof sptd || sptd.CdbLength == 0 || sptd.CdbLength > sizeof sptd.Cdb ||
      sptd.DataIn > SCSI_IOCTL_DATA_UNSPECIFIED ||
      (sptd.DataTransferLength > 0 && !sptd.DataBuffer))
    return ERROR_INVALID_PARAMETER;
  // The sense bytes go into the output buffer at SenseInfoOffset, after the
  // record, and must fit there.
  if (sptd.SenseInfoLength > 0 &&
      (sptd.SenseInfoOffset < sizeof sptd ||
       static_cast<uint64_t>(sptd.SenseInfoOffset) + sptd.SenseInfoLength > buffers.cbOut))
    return ERROR_INVALID_PARAMETER;

  ScsiRequest request;
  request.pCdb = sptd.Cdb;
  request.cbCdb = sptd.CdbLength;
  request.direction = DirectionOf(sptd.DataIn);
  request.pData = static_cast<uint8_t*>(sptd.DataBuffer);
  request.cbData = sptd.DataTransferLength;
  request.lTimeoutSeconds = sptd.TimeOutValue;
  const ScsiReply reply = drive_.ExecuteScsi(request);
  if (!reply.bDelivered) return reply.lError;

  sptd.ScsiStatus = reply.status;
  sptd.DataTransferLength = reply.cbTransferred;
  uint32_t cbSense = 0;
  if (sptd.SenseInfoLength > 0 && reply.cbSense > 0) {
    cbSense =
        reply.sense.CopyTo(std::span(static_cast<uint8_t*>(buffers.pOut) + sptd.SenseInfoOffset,
                                     std::min<uint32_t>(sptd.SenseInfoLength, reply.cbSense)));
  }
  sptd.SenseInfoLength = static_cast<uint8_t>(cbSense);
  std::memcpy(buffers.pOut, &sptd, sizeof sptd);
  cbReturned = cbSense > 0 ? sptd.SenseInfoOffset + cbSense : sizeof sptd;
  return ERROR_SUCCESS;
}

uint32_t DeviceControlCall::ReadToc(const DeviceBuffers& buffers, uint32_t& cbReturned) {
  if (buffers.cbOut < 4) return ERROR_INSUFFICIENT_BUFFER;
  CDROM_TOC toc;
  if (const uint32_t lError = drive_.ReadToc(toc)) return lError;
  // Length is big-endian and leaves out its own two bytes. For two tracks and the lead-out it is 2
  // + 3 * 8 = 26, so the TOC takes 28 bytes. A smaller output buffer gets the first part and the
  // call still succeeds.
  const uint32_t cbToc =
      std::min<uint32_t>(2u + endian::GetBE16(toc.Length), static_cast<uint32_t>(sizeof toc));
  cbReturned = std::min(cbToc, buffers.cbOut);
  std::memcpy(buffers.pOut, &toc, cbReturned);
  return ERROR_SUCCESS;
}

uint32_t DeviceControlCall::RawRead(const DeviceBuffers& buffers, uint32_t& cbReturned) {
  if (buffers.cbIn < sizeof(RAW_READ_INFO)) return ERROR_INVALID_PARAMETER;
  RAW_READ_INFO info;
  std::memcpy(&info, buffers.pIn, sizeof info);
  // DiskOffset counts in cooked 2048-byte sectors although raw 2352-byte ones are returned: 204800
  // means LBA 100, and 10 sectors from there need 23520 bytes of output. The quotient is bounded
  // so that the cast to int32_t below keeps its value.
  if (info.TrackMode != CDDA || info.DiskOffset < 0 || info.DiskOffset % kCookedSectorBytes != 0 ||
      info.DiskOffset / kCookedSectorBytes > std::numeric_limits<int32_t>::max() ||
      info.SectorCount == 0)
    return ERROR_INVALID_PARAMETER;
  // In 32 bits a large SectorCount would wrap and slip under the size check.
  const uint64_t cbWanted = static_cast<uint64_t>(info.SectorCount) * kRawSectorBytes;
  if (cbWanted > buffers.cbOut) return ERROR_INSUFFICIENT_BUFFER;
  const auto lLBA = static_cast<int32_t>(info.DiskOffset / kCookedSectorBytes);
  if (const uint32_t lError =
          drive_.ReadRawAudio(lLBA, info.SectorCount, static_cast<uint8_t*>(buffers.pOut)))
    return lError;
  cbReturned = static_cast<uint32_t>(cbWanted);
  return ERROR_SUCCESS;
}

uint32_t DeviceControlCall::Geometry(const DeviceBuffers& buffers, uint32_t& cbReturned) {
  if (buffers.cbOut < sizeof(DISK_GEOMETRY)) return ERROR_INSUFFICIENT_BUFFER;
  if (const uint32_t lError = drive_.CheckReady()) return lError;
  DISK_GEOMETRY geometry;
  geometry.MediaType = RemovableMedia;
  geometry.TracksPerCylinder = kGeometryTracksPerCylinder;
  geometry.SectorsPerTrack = kGeometrySectorsPerTrack;
  geometry.BytesPerSector = kCookedSectorBytes;
  CDROM_TOC toc;
  if (drive_.ReadToc(toc) == ERROR_SUCCESS && toc.LastTrack >= toc.FirstTrack &&
      toc.LastTrack - toc.FirstTrack + 1 < MAXIMUM_NUMBER_TRACKS) {
    // The lead-out follows the last track: tracks 1 to 12 fill entries 0 to 11, so it is entry 12.
    // The bound above keeps the index inside the array.
    const TRACK_DATA& leadOut = toc.TrackData[toc.LastTrack - toc.FirstTrack + 1];
    const int64_t lSectors = LbaOfAddress(leadOut.Address);
    const int64_t lPerCylinder = kGeometryTracksPerCylinder * kGeometrySectorsPerTrack;
    // Rounded up to whole cylinders: (300000 + 2047) / 2048 = 147. A negative lead-out counts as
    // 0.
    geometry.Cylinders = (std::max<int64_t>(lSectors, 0) + lPerCylinder - 1) / lPerCylinder;
  }
  std::memcpy(buffers.pOut, &geometry, sizeof geometry);
  cbReturned = sizeof geometry;
  return ERROR_SUCCESS;
}

} // namespace trackfuse::cdrom
