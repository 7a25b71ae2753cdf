/*
 * Passes each call on to a libogg export, typed with decltype from libogg's own header. A stream
 * runs from StreamInit to StreamClear, which frees its buffers. PageChecksumSet needs no stream,
 * so OggStreamSeal can use it on pages read from a file.
 */
#pragma once
// The libogg exports the Ogg Vorbis encoder calls ("ogg.dll"): packets in,
// pages out.

#include <ogg/ogg.h>

#include "Control/stream/BoundLibrary.h"

namespace trackfuse {

class OggStreamBinding final : private BoundLibrary {
public:
  OggStreamBinding() : BoundLibrary("ogg.dll") {}
  using BoundLibrary::Available;
  using BoundLibrary::Unload;

  int StreamInit(ogg_stream_state* os, int serialno) const {
    return CallAs<decltype(::ogg_stream_init)>("ogg_stream_init", os, serialno);
  }
  int StreamPacketIn(ogg_stream_state* os, ogg_packet* op) const {
    return CallAs<decltype(::ogg_stream_packetin)>("ogg_stream_packetin", os, op);
  }
  // Nonzero when a page is ready; og points into the stream's buffers, so write it out before the
  // next call on os.
  int StreamPageOut(ogg_stream_state* os, ogg_page* og) const {
    return CallAs<decltype(::ogg_stream_pageout)>("ogg_stream_pageout", os, og);
  }
  // Forces out a short page that StreamPageOut would still hold back.
  int StreamFlush(ogg_stream_state* os, ogg_page* og) const {
    return CallAs<decltype(::ogg_stream_flush)>("ogg_stream_flush", os, og);
  }
  int StreamClear(ogg_stream_state* os) const {
    return CallAs<decltype(::ogg_stream_clear)>("ogg_stream_clear", os);
  }
  void PageChecksumSet(ogg_page* og) const {
    CallAs<decltype(::ogg_page_checksum_set)>("ogg_page_checksum_set", og);
  }
};

} // namespace trackfuse
