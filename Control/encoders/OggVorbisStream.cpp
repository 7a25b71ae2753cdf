/*
 * Turns float samples into Ogg pages by passing them through libvorbis analysis and libogg paging.
 * Start sets up the records and queues the headers, FlushPages writes those, then Buffer and Wrote
 * alternate for each block until Finish ends the stream. Wrote and Finish both run Drain, which
 * passes packets to WritePages and so to the caller's writer. A flag per record tells the
 * destructor what to clear, also after a Start that stopped halfway.
 */
#include "Control/encoders/OggVorbisStream.h"

namespace trackfuse {

namespace {

// A library that lacks a clearing export must not end the program in a
// destructor; what it holds is lost either way.
template <class Clear> void ClearIfInitialised(bool& bInitialised, Clear clear) {
  if (!bInitialised) return;
  bInitialised = false;
  try {
    clear();
  } catch (const ComponentError&) {
  }
}

} // namespace

OggVorbisStream::OggVorbisStream(const VorbisEncBinding& vorbis, const OggStreamBinding& ogg)
    : vorbis_(vorbis), ogg_(ogg) {}

OggVorbisStream::~OggVorbisStream() {
  // Reverse of the set-up: the block refers to dsp_ and dsp_ to info_, so each goes before what it
  // uses.
  ClearIfInitialised(bStreamInitialised_, [&] { ogg_.StreamClear(&stream_); });
  ClearIfInitialised(bBlockInitialised_, [&] { vorbis_.BlockClear(&block_); });
  ClearIfInitialised(bDspInitialised_, [&] { vorbis_.DspClear(&dsp_); });
  ClearIfInitialised(bCommentInitialised_, [&] { vorbis_.CommentClear(&comment_); });
  ClearIfInitialised(bInfoInitialised_, [&] { vorbis_.InfoClear(&info_); });
}

bool OggVorbisStream::Start(long lChannels, long lRate, const VorbisEncoding& encoding,
                            const VorbisComments& comments, int iSerial) {
  vorbis_.InfoInit(&info_);
  // Raised before the encoder set-up, which may fail and still leave info_ to be cleared.
  bInfoInitialised_ = true;
  const int iSetup = encoding.bQualityMode
                         ? vorbis_.EncodeInitVbr(&info_, lChannels, lRate, encoding.fQuality)
                         : vorbis_.EncodeInit(&info_, lChannels, lRate, encoding.lMaximal,
                                              encoding.lNominal, encoding.lMinimal);
  if (iSetup < 0) return false;

  vorbis_.CommentInit(&comment_);
  bCommentInitialised_ = true;
  for (const auto& [sName, sValue] : comments)
    vorbis_.CommentAddTag(&comment_, sName.c_str(), sValue.c_str());

  if (vorbis_.AnalysisInit(&dsp_, &info_) != 0) return false;
  bDspInitialised_ = true;
  if (vorbis_.BlockInit(&dsp_, &block_) != 0) return false;
  bBlockInitialised_ = true;
  if (ogg_.StreamInit(&stream_, iSerial) != 0) return false;
  bStreamInitialised_ = true;

  // Packets the library could not fill must not reach the stream.
  ogg_packet identification{}, comment{}, codebooks{};
  if (vorbis_.AnalysisHeaderOut(&dsp_, &comment_, &identification, &comment, &codebooks) != 0)
    return false;
  return ogg_.StreamPacketIn(&stream_, &identification) == 0 &&
         ogg_.StreamPacketIn(&stream_, &comment) == 0 &&
         ogg_.StreamPacketIn(&stream_, &codebooks) == 0;
}

OggVorbisStream::Result OggVorbisStream::FlushPages(const PageWriter& write) {
  // Flushing before the first audio packet makes audio start on a fresh page, as Ogg Vorbis
  // requires.
  return WritePages(&OggStreamBinding::StreamFlush, write);
}

float** OggVorbisStream::Buffer(int nFrames) { return vorbis_.AnalysisBuffer(&dsp_, nFrames); }

OggVorbisStream::Result OggVorbisStream::Wrote(int nFrames, const PageWriter& write) {
  vorbis_.AnalysisWrote(&dsp_, nFrames);
  return Drain(write);
}

OggVorbisStream::Result OggVorbisStream::Finish(const PageWriter& write) {
  // A count of 0 tells libvorbis that the input has ended, so the last blocks become ready and the
  // final packet is marked.
  vorbis_.AnalysisWrote(&dsp_, 0);
  const Result drained = Drain(write);
  if (drained != Result::kOk) return drained;
  // Paging forces the end-of-stream page out already; a flush makes sure
  // nothing queued stays behind.
  return FlushPages(write);
}

OggVorbisStream::Result OggVorbisStream::Drain(const PageWriter& write) {
  // One Wrote may make no block ready, or several; samples short of a block stay in dsp_ for the
  // next call.
  while (vorbis_.AnalysisBlockOut(&dsp_, &block_) == 1) {
    if (vorbis_.Analysis(&block_, nullptr) < 0 || vorbis_.BitrateAddBlock(&block_) < 0)
      return Result::kLibraryFailed;
    ogg_packet packet{};
    while (vorbis_.BitrateFlushPacket(&dsp_, &packet) > 0) {
      if (ogg_.StreamPacketIn(&stream_, &packet) != 0) return Result::kLibraryFailed;
      const Result paged = WritePages(&OggStreamBinding::StreamPageOut, write);
      if (paged != Result::kOk) return paged;
    }
  }
  return Result::kOk;
}

OggVorbisStream::Result OggVorbisStream::WritePages(PageCall nextPage, const PageWriter& write) {
  ogg_page page{};
  for (;;) {
    // Positive means a page was filled in, 0 that none is ready. The page points into stream_, so
    // it must be written before the next call.
    const int iPage = (ogg_.*nextPage)(&stream_, &page);
    if (iPage == 0) return Result::kOk;
    if (iPage < 0) return Result::kLibraryFailed;
    if (!write(page)) return Result::kWriteFailed;
  }
}

} // namespace trackfuse
