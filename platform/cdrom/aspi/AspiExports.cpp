// The two exports of the ASPI service, bound by the name "wnaspi32.dll".
#include "platform/cdrom/aspi/AspiService.h"

namespace {

trackfuse::aspi::AspiService& Service() {
  static trackfuse::aspi::AspiService service(trackfuse::cdrom::DriveRegistry::Instance());
  return service;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) uint32_t GetASPI32SupportInfo() {
  return Service().SupportInfo();
}

__attribute__((visibility("default"))) uint32_t SendASPI32Command(void* lpSRB) {
  return Service().Send(lpSRB);
}
}
