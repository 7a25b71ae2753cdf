#pragma once
// One Ogg Vorbis stream being encoded: the libraries' state records, at one
// address from Start to destruction, the set-up, the analysis and the paging.
// Each record that was initialised is cleared on destruction, in the order
// the libraries want.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Control/encoders/OggStreamBinding.h"
#include "Control/encoders/VorbisEncBinding.h"

namespace trackfuse {

// How the library's encoder is set up: quality mode, or bitrate mode with
// three limits (-1: the library's choice).
struct VorbisEncoding {
  bool bQualityMode = true;
  float fQuality = 0.4f;
  long lMaximal = -1;
  long lNominal = 128000;
  long lMinimal = -1;
};

// Comment fields in the order they go into the comment header: name, value.
using VorbisComments = std::vector<std::pair<std::string, std::string>>;

class OggVorbisStream {
public:
  enum class Result { kOk, kLibraryFailed, kWriteFailed };
  // Puts one finished page where it belongs; false when that failed.
  using PageWriter = std::function<bool(const ogg_page&)>;

  OggVorbisStream(const VorbisEncBinding& vorbis, const OggStreamBinding& ogg);
  ~OggVorbisStream();
  OggVorbisStream(const OggVorbisStream&) = delete;
  OggVorbisStream& operator=(const OggVorbisStream&) = delete;

  // Sets up the encoder, the comment header and the stream, and queues the
  // three header packets; false when the library refuses any of it.
  bool Start(long lChannels, long lRate, const VorbisEncoding& encoding,
             const VorbisComments& comments, int iSerial);
  // Everything queued, out to the end of a page: the header pages.
  Result FlushPages(const PageWriter& write);
  // Room for nFrames samples per channel, one float array per channel; null
  // when the library has none.
  float** Buffer(int nFrames);
  // Encodes the nFrames put into Buffer; writes every page that is complete.
  Result Wrote(int nFrames, const PageWriter& write);
  // Ends the stream and writes all that is left, the end-of-stream page last.
  Result Finish(const PageWriter& write);

private:
  using PageCall = int (OggStreamBinding::*)(ogg_stream_state*, ogg_page*) const;

  // Analyses every block that is ready and pages its packets.
  Result Drain(const PageWriter& write);
  Result WritePages(PageCall nextPage, const PageWriter& write);

  const VorbisEncBinding& vorbis_;
  const OggStreamBinding& ogg_;

  ogg_stream_state stream_{};
  vorbis_info info_{};
  vorbis_comment comment_{};
  vorbis_dsp_state dsp_{};
  vorbis_block block_{};
  bool bStreamInitialised_ = false;
  bool bInfoInitialised_ = false;
  bool bCommentInitialised_ = false;
  bool bDspInitialised_ = false;
  bool bBlockInitialised_ = false;
};

} // namespace trackfuse
