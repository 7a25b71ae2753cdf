/*
 * Holds two constant tables of display text, one row per kind of source and one per join target,
 * and hands them out as read-only views. The text and the JSON listing both walk the same rows, so
 * an edit here changes both. Nothing here checks or enforces a limit.
 */
#include "FormatTable.h"

#include <array>

namespace trackfuse::cli {

namespace {

// The row count is part of the type: a row too many does not compile, but one too few leaves a
// last row of null pointers, which the listing would turn into strings. Change the 20 together
// with the rows. An extension may stand in several rows, as ".wav" and ".mp4" do, so it cannot
// serve as a key.
constexpr std::array<SourceFormat, 20> kSources{{
    {"WAV, PCM", ".wav",
     "8, 16, 24 and 32-bit integer, 32 and 64-bit float, plain or extensible, any channel count"},
    {"WAV, coded", ".wav",
     "IMA ADPCM, Microsoft ADPCM, CCITT A-Law and u-Law, GSM 6.10, MPEG Layer-3"},
    {"MP3", ".mp3", "CBR and VBR, with its ID3 tags"},
    {"Windows Media", ".wma .wmv",
     "WMA 1, WMA 2 and what else FFmpeg decodes in ASF, the sound of WMV, with their attributes"},
    {"Ogg Vorbis", ".ogg .oga", "mono or stereo, chained, with its comments"},
    {"MP4/M4A", ".m4a .mp4", "AAC and ALAC, without AAC's priming samples, with iTunes tags"},
    {"Ogg Opus", ".opus", "and Opus or FLAC in .ogg/.oga, without the pre-skip, with its comments"},
    {"Matroska/WebM", ".mka .webm",
     "Opus, Vorbis, FLAC, AAC and what else FFmpeg decodes, with "
     "its tags"},
    {"WavPack", ".wv", "lossless and hybrid, decoded bit-exactly"},
    {"MPEG audio Layer II", ".mp2", "MPEG-1 and MPEG-2"},
    {"AC-3", ".ac3", "AC-3 and E-AC-3"},
    {"AAC, ADTS", ".aac", "its length estimated from its bit rate"},
    {"Video", ".mp4 .m4v .mov .mkv .webm", "the first sound stream, with the container's tags"},
    {"Monkey's Audio", ".ape",
     "every level, stream versions 3.80 to 3.99, 8, 16 and 24-bit, mono or stereo, with its APE "
     "tag"},
    {"AU/SND", ".au .snd", "through libsndfile"},
    {"AIFF/AIFC", ".aiff .aifc .aif", "through libsndfile"},
    {"VOC", ".voc", "Creative Voice, through libsndfile"},
    {"VOX", ".vox", "8 kHz mono, through libsndfile; known by its extension alone"},
    {"FLAC", ".flac", "8, 16 and 24-bit, through libsndfile"},
    {"Audio CD", ".cda",
     "track files of a disc in a drive or in a CUE/BIN image, 44.1 kHz stereo 16-bit"},
}};

// The same texts as the README's table of each target's limits; the numbers the
// join checks are TargetTable's.
constexpr std::array<TargetDescription, 8> kTargets{{
    {JOIN_TO_WAV, "1 Hz to 1 MHz", "1 to 256",
     "past 4 GiB the file becomes RF64 (EBU Tech 3306, as ffmpeg -rf64 auto writes it), which "
     "ffmpeg and sox read"},
    {JOIN_TO_ACM, "the format's; the first input within 1024 times of it", "the format's",
     "a RIFF file's 4 GiB: a longer join is refused before it starts"},
    {JOIN_TO_MP3, "16 Hz to 1 MHz (LAME resamples to an MP3 rate)", "1 or 2", nullptr},
    {JOIN_TO_OGG, "1 Hz to 200 kHz", "1 or 2", nullptr},
    {JOIN_TO_WMA, "8 to 192 kHz (the writer converts to the format's)", "1 to 8",
     "about 49 days (ASF's 32-bit milliseconds)"},
    {JOIN_TO_APE, "1 Hz to 1 MHz", "1 or 2",
     "4 GiB of samples (6:45:47 of 44.1 kHz stereo 16-bit): a longer join is refused before it "
     "starts"},
    {JOIN_TO_OPUS, "100 Hz to 768 kHz (libopusenc resamples to 48 kHz)", "1 or 2", nullptr},
    {JOIN_TO_FLAC, "1 Hz to 655350 Hz", "1 to 8",
     "2^36 samples, STREAMINFO's count (about 18 days at 44.1 kHz): a longer join is refused "
     "before it starts"},
}};

} // namespace

// The view points at static storage and stays valid for the whole run; rows come in the order they
// are printed.
std::span<const SourceFormat> FormatTable::Sources() { return kSources; }

// The lengths in these rows are worked out by hand. For APE, 4 GiB is 4294967296 bytes, divided by
// 176400 bytes a second gives 24347 s, which is 6:45:47. For FLAC, 2^36 samples at 44100 a second
// are about 1558265 s, or 18 days.
std::span<const TargetDescription> FormatTable::Targets() { return kTargets; }

const char* FormatTable::SourceNote() {
  return "An input is read by the decoder its extension names; one whose extension names none, "
         "or whose decoder cannot open it, by what its first bytes say it is.";
}

} // namespace trackfuse::cli
