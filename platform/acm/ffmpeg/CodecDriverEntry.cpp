// The entry point of libtrackfuse-acmcodecs.so: the coded drivers, in the
// order the catalogue lists them after the PCM converter. They live in a
// library of their own so that joins of PCM never load libavcodec and the
// hundred libraries it pulls in.
#include "platform/acm/AcmDriverPlugin.h"
#include "platform/acm/ffmpeg/FfmpegCodecDriver.h"
#include "platform/acm/ffmpeg/G711Descriptor.h"
#include "platform/acm/ffmpeg/Gsm610Descriptor.h"
#include "platform/acm/ffmpeg/ImaAdpcmDescriptor.h"
#include "platform/acm/ffmpeg/MpegLayer3Descriptor.h"
#include "platform/acm/ffmpeg/MsAdpcmDescriptor.h"

extern "C" __attribute__((visibility("default"))) void
trackfuse_acm_drivers(trackfuse::AcmDriverList* pDrivers) {
  using namespace trackfuse;
  auto coded = [&](std::shared_ptr<const CodedFormatDescriptor> descriptor) {
    pDrivers->push_back(std::make_unique<FfmpegCodecDriver>(std::move(descriptor)));
  };
  coded(std::make_shared<ImaAdpcmDescriptor>());
  coded(std::make_shared<MsAdpcmDescriptor>());
  coded(std::make_shared<G711Descriptor>());
  coded(std::make_shared<Gsm610Descriptor>());
  coded(std::make_shared<MpegLayer3Descriptor>());
}
