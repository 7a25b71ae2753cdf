/*
 * Fills the caller's buffer and queues what does not fit, keeping byte order.
 */
#include "platform/acm/ffmpeg/OutputFifo.h"

#include <algorithm>
#include <cstring>

namespace trackfuse {

namespace {

size_t CopyIntoRoom(const uint8_t* pb, size_t cb, AcmConvertIo& io) {
  // cbDstUsed must not exceed cbDst, or the unsigned difference wraps.
  const size_t cbCopied = std::min<size_t>(cb, io.cbDst - io.cbDstUsed);
  if (cbCopied) std::memcpy(io.pbDst + io.cbDstUsed, pb, cbCopied);
  io.cbDstUsed += static_cast<uint32_t>(cbCopied);
  return cbCopied;
}

} // namespace

void OutputFifo::Deliver(const uint8_t* pb, size_t cb, AcmConvertIo& io) {
  Drain(io);
  // While older bytes remain, new ones all queue behind them. With nothing held and room for 100
  // of 417 bytes, 317 are held.
  const size_t cbCopied = Empty() ? CopyIntoRoom(pb, cb, io) : 0;
  held_.insert(held_.end(), pb + cbCopied, pb + cb);
}

void OutputFifo::Drain(AcmConvertIo& io) {
  if (Empty()) return;
  start_ += CopyIntoRoom(held_.data() + start_, Size(), io);
  // The storage stays allocated for the next overflow.
  if (Empty()) Clear();
}

} // namespace trackfuse
