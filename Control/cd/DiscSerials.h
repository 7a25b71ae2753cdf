#pragma once
// The serials a track file may name its disc by: ours (DiscSerial of the
// device layer), and the volume serial Windows' CD file system gives an
// audio disc, which the track files made there carry.

#include <cstdint>

#include "Control/cd/cTOC.h"

namespace trackfuse {

uint32_t DiscSerialOf(const cTOC& toc);

// The tracks' start addresses summed as 0x00MMSSFF (minute, second, frame of
// LBA + 150); a disc of fewer than three tracks adds its length in frames,
// from the first track's start to the lead-out.
uint32_t AudioCdVolumeSerialOf(const cTOC& toc);

// Whether a track file's serial names the disc of this table of contents.
bool SerialNamesDisc(uint32_t lSerial, const cTOC& toc);

} // namespace trackfuse
