#pragma once
// Reading back the MP3 and Ogg Vorbis files the component writes, with the
// independent tools as far as they go.

#include <map>
#include <string>

namespace trackfuse::test {

// "Xing" or "Info" when the first MPEG frame after any ID3v2 tag carries that
// header (VBR or CBR), "" when it carries none.
std::string FirstFrameVbrHeader(const std::string& sPath);

// The container's tags as ffprobe reads them, keys in lower case.
std::map<std::string, std::string> FfprobeTags(const std::string& sPath);

// The first audio stream's bit rate as ffprobe states it (bit/s); 0 when unknown.
long FfprobeBitRate(const std::string& sPath);

} // namespace trackfuse::test
