/*
 * Finds CD drives through ASPI and sends them SCSI commands. InitMe loads the library, checks its
 * status and scans each adapter, target and LUN; SelectDevice must then pick a drive before a disc
 * command can work. Those commands take the drive from SelectedDevice, wrap it with SendTo and
 * hand the result to a shared Scsi function, which reaches the drive through ExecCommand.
 * ExecCommand fills in the request, sends it and waits for its status.
 */
#include "Control/cd/cdASPI.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "Control/cd/mdlDevIO.h"

namespace trackfuse {

namespace {

constexpr uint8_t kMaxLuns = 8;
constexpr uint8_t kDefaultMaxTargets = 8;
// A request still pending after this long is taken as failed.
constexpr auto kPendingLimit = std::chrono::seconds(30);

// The support word carries the status in bits 8 to 15 and the adapter count in the low byte:
// 0x0102 means status 0x01 and, in AdapterCount, two adapters.
uint8_t StatusByte(uint32_t lSupport) { return static_cast<uint8_t>(lSupport >> 8); }

} // namespace

int32_t cdASPI::InitMe() {
  try {
    // A library loaded by an earlier InitMe is used again.
    if (!Aspi_.Loaded() && !Aspi_.Load()) return CDA_FAILED;
    if (StatusByte(Aspi_.GetASPI32SupportInfo()) != aspi::SS_COMP) return CDA_FAILED;
    // Must be set before the scan, because ScanDevices and InquireDevice return at once while it
    // is false.
    Initialised_ = true;
    ScanDevices();
  } catch (const ComponentError&) {
    // A library without the exports is no ASPI library.
    Initialised_ = false;
    // The exception can come in the middle of the scan, so drives already listed are dropped.
    Devices_.clear();
    return CDA_FAILED;
  }
  return Devices_.empty() ? CDA_FAILED : CDA_OK;
}

int32_t cdASPI::DeInitMe() {
  // Clearing the flag is enough to stop disc commands: SelectedDevice then returns nullptr. The
  // device count and names still answer from the table.
  Initialised_ = false;
  return CDA_OK;
}

int32_t cdASPI::AdapterCount() const { return static_cast<uint8_t>(Aspi_.GetASPI32SupportInfo()); }

void cdASPI::ScanDevices() {
  Devices_.clear();
  // The scan rebuilds the list, so an old index could point to a different drive.
  Selected_ = -1;
  if (!Initialised_) return;
  const int32_t nAdapters = AdapterCount();
  for (int32_t a = 0; a < nAdapters; ++a) {
    aspi::SRB_HAInquiry adapter{};
    adapter.SRB_HaId = static_cast<uint8_t>(a);
    Aspi_.SendASPI32Command(&adapter);
    if (adapter.SRB_Status != aspi::SS_COMP) continue;
    // Byte 3 holds the number of targets the adapter supports: 16 probes targets 0 to 15, and 0
    // falls back to 8.
    const uint8_t nTargets = adapter.HA_Unique[3] ? adapter.HA_Unique[3] : kDefaultMaxTargets;
    for (uint8_t t = 0; t < nTargets; ++t) {
      for (uint8_t l = 0; l < kMaxLuns; ++l) {
        aspi::SRB_GDEVBlock query{};
        query.SRB_HaId = static_cast<uint8_t>(a);
        query.SRB_Target = t;
        query.SRB_Lun = l;
        Aspi_.SendASPI32Command(&query);
        // An address with nothing behind it and a device of another type are both skipped here.
        if (query.SRB_Status != aspi::SS_COMP || query.SRB_DeviceType != aspi::DTYPE_CDROM)
          continue;
        // The entry is filled in place; the reference holds because nothing else is added to
        // Devices_ before InquireDevice returns.
        AspiDevice& device = Devices_.emplace_back();
        device.HaId = static_cast<uint8_t>(a);
        device.Target = t;
        device.Lun = l;
        InquireDevice(device);
      }
    }
  }
}

void cdASPI::InquireDevice(AspiDevice& device) const {
  if (!Initialised_) return;
  // The inquiry goes through ExecCommand, which turns a ComponentError into a returned outcome, so
  // a failed inquiry of this kind does not stop the scan.
  InquiryNames names = ScsiInquire(SendTo(device));
  device.Vendor = std::move(names.Vendor);
  device.Product = std::move(names.Product);
  device.Revision = std::move(names.Revision);
}

int32_t cdASPI::SelectDevice(int32_t lIndex) {
  if (lIndex < 0 || lIndex >= DeviceCount()) return CDA_OUT_OF_RANGE;
  Selected_ = lIndex;
  return CDA_OK;
}

const AspiDevice* cdASPI::SelectedDevice() const {
  if (!Initialised_ || Selected_ < 0 || Selected_ >= DeviceCount()) return nullptr;
  return &Devices_[static_cast<size_t>(Selected_)];
}

std::string cdASPI::DeviceChar(int32_t lIndex) const {
  if (lIndex < 0 || lIndex >= DeviceCount()) return {};
  const AspiDevice& device = Devices_[static_cast<size_t>(lIndex)];
  // On NT the letter is found by asking each one from B to Z for its SCSI address and taking the
  // first that matches. On other platforms ASPI itself reports a drive number.
  if (GetOSVersion().dwPlatformId == VER_PLATFORM_WIN32_NT) {
    for (char cLetter = 'B'; cLetter <= 'Z'; ++cLetter) {
      const std::string sLetter(1, cLetter);
      // A letter without a drive answers with an all-zero address, which
      // must not pass for adapter 0, target 0, LUN 0.
      const cdrom::SCSI_ADDRESS address = GetScsiAddress(sLetter);
      if (address.Length == 0) continue;
      if (address.PortNumber == device.HaId && address.TargetId == device.Target &&
          address.Lun == device.Lun)
        return sLetter;
    }
    return {};
  }
  aspi::SRB_GetDiskInfo info{};
  info.SRB_HaId = device.HaId;
  info.SRB_Target = device.Target;
  info.SRB_Lun = device.Lun;
  try {
    Aspi_.SendASPI32Command(&info);
  } catch (const ComponentError&) {
    return {};
  }
  // The number counts from A, so 3 gives "D"; anything above 25 has no letter.
  if (info.SRB_Status != aspi::SS_COMP || info.SRB_Int13HDriveInfo > 'Z' - 'A') return {};
  return std::string(1, static_cast<char>('A' + info.SRB_Int13HDriveInfo));
}

std::string cdASPI::DeviceName(int32_t lIndex) const {
  if (lIndex < 0 || lIndex >= DeviceCount()) return {};
  const AspiDevice& device = Devices_[static_cast<size_t>(lIndex)];
  return DisplayName(device.Vendor, device.Product, device.Revision);
}

int32_t cdASPI::GetTOC(std::unique_ptr<cTOC>& toc) {
  const AspiDevice* pDevice = SelectedDevice();
  return pDevice ? ScsiReadTOC(SendTo(*pDevice), toc) : CDA_NO_DEVICE;
}

int32_t cdASPI::ReadSectorsRAW(int32_t lLBA, int32_t lSectors, void* pBuffer) {
  const AspiDevice* pDevice = SelectedDevice();
  // With no drive selected this reports a read failure, not CDA_NO_DEVICE as the TOC and tray
  // calls do.
  return pDevice ? ScsiReadSectors(SendTo(*pDevice), lLBA, lSectors, pBuffer) : CDA_READ_FAILED;
}

int32_t cdASPI::OpenCD() {
  const AspiDevice* pDevice = SelectedDevice();
  return pDevice ? ScsiStartStop(SendTo(*pDevice), false) : CDA_NO_DEVICE;
}

int32_t cdASPI::CloseCD() {
  const AspiDevice* pDevice = SelectedDevice();
  return pDevice ? ScsiStartStop(SendTo(*pDevice), true) : CDA_NO_DEVICE;
}

bool cdASPI::IsDiscPresent() {
  const AspiDevice* pDevice = SelectedDevice();
  return pDevice && ScsiUnitReady(SendTo(*pDevice));
}

// The returned function keeps this object and the device by reference, so it must not outlive
// either, nor a rescan that rebuilds Devices_. The callers here pass it straight into a Scsi
// function.
ScsiSend cdASPI::SendTo(const AspiDevice& device) const {
  return [this, &device](const ScsiCommand& command, void* pData, uint32_t cbData) {
    return ExecCommand(device, command, pData, cbData);
  };
}

ScsiOutcome cdASPI::ExecCommand(const AspiDevice& device, const ScsiCommand& command, void* pData,
                                uint32_t cbData) const {
  aspi::SRB_ExecSCSICmd request{};
  request.SRB_HaId = device.HaId;
  // The direction is fixed as device to host; a command that sends data to the drive would need a
  // different flag.
  request.SRB_Flags = aspi::SRB_DIR_IN;
  request.SRB_Target = device.Target;
  request.SRB_Lun = device.Lun;
  // A null buffer or a zero size gives both a zero length and a null pointer, the form for
  // commands without data.
  request.SRB_BufLen = pData ? cbData : 0;
  request.SRB_BufPointer = pData && cbData ? static_cast<uint8_t*>(pData) : nullptr;
  request.SRB_SenseLen = aspi::SENSE_LEN;
  request.SRB_CDBLen = command.Length;
  // Copies the full CDB field whatever the command's length, so Cdb must be at least that large;
  // SRB_CDBLen tells how many bytes count.
  std::memcpy(request.CDBByte, command.Cdb.data(), sizeof request.CDBByte);
  try {
    Aspi_.SendASPI32Command(&request);
  } catch (const ComponentError&) {
    return {};
  }
  ScsiOutcome outcome;
  // Both tests are needed: ASPI can complete a request that the drive itself answered with an
  // error. The wait comes first because the target status is only meaningful once the request has
  // finished.
  outcome.bSucceeded =
      AwaitCompletion(request) == aspi::SS_COMP && request.SRB_TargStat == aspi::STATUS_GOOD;
  // ASPI reports no residual count: a completed request moved all it asked for.
  outcome.cbTransferred = outcome.bSucceeded ? request.SRB_BufLen : 0;
  return outcome;
}

uint8_t cdASPI::AwaitCompletion(const aspi::SRB_ExecSCSICmd& request) const {
  // The library changes the status behind the compiler's back; without volatile the loop could
  // keep testing an old value.
  const volatile uint8_t& status = request.SRB_Status;
  const auto deadline = std::chrono::steady_clock::now() + kPendingLimit;
  while (status == aspi::SS_PENDING) {
    if (std::chrono::steady_clock::now() >= deadline) return aspi::SS_ABORTED;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return status;
}

} // namespace trackfuse
