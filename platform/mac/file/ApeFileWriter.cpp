#include "platform/mac/file/ApeFileWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/common/Endian.h"
#include "platform/mac/apesdk.h"
#include "platform/mac/file/ApeFormat.h"

namespace trackfuse::ape {

using endian::PutLE16;
using endian::PutLE32;

namespace {
constexpr int kWrittenVersion = 3990;
// The descriptor and the header: they lie in the file's first page.
constexpr uint32_t kHeadBytes = format::kDescriptorBytes + format::kHeaderBytes;
// What a move of the frames reads and writes at a time.
constexpr uint64_t kMovePieceBytes = uint64_t(1) << 20;

// Growing the table moves the frames by reading them back, which only a
// regular file opened for reading allows: any other starts with room for all.
uint32_t FirstTableEntries(const ApeWriterSetup& setup, const OutputFile& file) {
  if (setup.expectedEntries == 0 || !file.IsRegular() || !file.IsReadable())
    return setup.seekTableEntries;
  return std::min(setup.expectedEntries, setup.seekTableEntries);
}
} // namespace

uint32_t ApeFileWriter::SeekEntriesFor(uint64_t cbMaxPcm, uint32_t blockAlign,
                                       uint32_t blocksPerFrame) {
  const uint64_t cbFrame = uint64_t(blockAlign) * blocksPerFrame;
  // Keeps the division below defined when either factor is zero.
  if (cbFrame == 0) return 0;
  // Rounds up: 1000001 bytes in frames of 1000000 need 2 entries. The upper bound keeps the
  // table's size, at 4 bytes an entry, within 32 bits.
  const uint64_t n = (cbMaxPcm + cbFrame - 1) / cbFrame;
  return static_cast<uint32_t>(std::min<uint64_t>(std::max<uint64_t>(n, 1), UINT32_MAX / 4));
}

std::unique_ptr<ApeFileWriter>
ApeFileWriter::Create(const std::string& sPath, const ApeWriterSetup& setup, ApeWriteFault& fault) {
  fault = {};
  std::unique_ptr<OutputFile> file = OutputFile::CreateSeekable(sPath);
  if (!file) {
    fault.iErrno = errno;
    fault.error = ERROR_INVALID_OUTPUT_FILE;
    return nullptr;
  }
  std::unique_ptr<ApeFileWriter> writer(new ApeFileWriter(std::move(file), setup));
  // The empty seek table, then the headers of no frames in front of it.
  if (!writer->file_->WriteAt(kHeadBytes, writer->seekTable_) ||
      writer->Refresh() != ERROR_SUCCESS) {
    writer->Fail(writer->file_->Fault());
    fault = writer->fault_;
    writer->file_->Discard();
    writer->file_.reset();
    return nullptr;
  }
  return writer;
}

ApeFileWriter::ApeFileWriter(std::unique_ptr<OutputFile> file, const ApeWriterSetup& setup)
    : file_(std::move(file)), setup_(setup),
      seekTable_(size_t(FirstTableEntries(setup, *file_)) * 4, 0) {}

// Without a failure the file is whole already: every frame refreshed it.
ApeFileWriter::~ApeFileWriter() {
  if (file_ && fault_.error) CompleteToFramesWritten();
}

uint64_t ApeFileWriter::FirstFramePosition() const { return kHeadBytes + seekTable_.size(); }

int ApeFileWriter::Fail(int iErrno) {
  if (fault_.error == ERROR_SUCCESS) fault_ = {ERROR_IO_WRITE, iErrno};
  return fault_.error;
}

int ApeFileWriter::WriteFrame(std::span<const uint8_t> coded, uint32_t blocks) {
  if (fault_.error) return fault_.error;
  if (!file_ || blocks == 0 || blocks > setup_.blocksPerFrame || coded.empty())
    return ERROR_BAD_PARAMETER;
  // Only the last frame is short.
  if (finalFrameBlocks_ != 0 && finalFrameBlocks_ != setup_.blocksPerFrame)
    return ERROR_BAD_PARAMETER;
  // The seek table has no room for more: the file can grow no further.
  if (framePositions_.size() >= setup_.seekTableEntries) return Fail(EFBIG);
  if (framePositions_.size() >= SeekTableEntries())
    if (int rc = GrowSeekTable()) return rc;
  const uint64_t position = FirstFramePosition() + cbWholeWords_ + partialWord_.size();

  // Frames follow each other byte by byte in the stream: this one completes
  // the word the last one ended in, and ends in a word of its own that zeros
  // complete until the next frame.
  words_.assign(partialWord_.begin(), partialWord_.end());
  words_.insert(words_.end(), coded.begin(), coded.end());
  const size_t cbWhole = words_.size() / kStreamWordBytes * kStreamWordBytes;
  const size_t cbPartial = words_.size() - cbWhole;
  std::array<uint8_t, kStreamWordBytes> partial{};
  std::copy_n(words_.begin() + cbWhole, cbPartial, partial.begin());
  words_.resize(cbWhole + (cbPartial ? kStreamWordBytes : 0), 0);
  SwapStreamWords(words_);

  // The word the last frame ended in is rewritten last: until then the file
  // holds that frame as its headers count it.
  const uint64_t at = FirstFramePosition() + cbWholeWords_;
  const size_t cbShared = partialWord_.empty() ? 0 : kStreamWordBytes;
  const std::span<const uint8_t> bytes(words_);
  if (!file_->WriteAt(at + cbShared, bytes.subspan(cbShared)) ||
      !file_->WriteAt(at, bytes.first(cbShared)))
    return Fail(file_->Fault());
  md5_.Update(bytes.first(cbWhole));
  cbWholeWords_ += cbWhole;
  partialWord_.assign(partial.begin(), partial.begin() + cbPartial);
  if (cbPartial) std::copy_n(words_.end() - kStreamWordBytes, kStreamWordBytes, lastWord_.begin());
  finalFrameBlocks_ = blocks;
  const size_t entry = framePositions_.size() * 4;
  framePositions_.push_back(position);
  PutLE32(seekTable_.data() + entry, static_cast<uint32_t>(position));

  // Its seek entry, then the headers that count it.
  if (!file_->WriteAt(kHeadBytes + entry, std::span(seekTable_).subspan(entry, 4)))
    return Fail(file_->Fault());
  return Refresh();
}

int ApeFileWriter::GrowSeekTable() {
  const uint64_t cbBy = uint64_t(setup_.seekTableEntries) * 4 - seekTable_.size();
  if (!MoveTowardsEnd(FirstFramePosition(), FrameDataEnd(), cbBy))
    return Fail(file_->Fault() ? file_->Fault() : EIO);
  seekTable_.assign(size_t(setup_.seekTableEntries) * 4, 0);
  for (size_t i = 0; i < framePositions_.size(); ++i) {
    framePositions_[i] += cbBy;
    PutLE32(seekTable_.data() + i * 4, static_cast<uint32_t>(framePositions_[i]));
  }
  // The larger table lies over the start of the frames' old place; the
  // headers then say where they are now.
  if (!file_->WriteAt(kHeadBytes, seekTable_) || Refresh() != ERROR_SUCCESS) {
    ForgetFrames();
    return Fail(file_->Fault());
  }
  return ERROR_SUCCESS;
}

bool ApeFileWriter::MoveTowardsEnd(uint64_t from, uint64_t end, uint64_t cbBy) {
  // From the back, a piece at a time, so that a piece lands only on bytes
  // moved already or past the end. The first piece is the part that lands
  // past the end: the one write that needs new room, and it overwrites
  // nothing, so when it fails the file is as it was.
  std::vector<uint8_t> piece;
  bool bOverwriting = false;
  for (uint64_t at = end; at > from;) {
    const uint64_t cb = std::min(at - from, bOverwriting ? kMovePieceBytes : cbBy);
    at -= cb;
    piece.resize(static_cast<size_t>(cb));
    if (!file_->ReadAt(at, piece.data(), piece.size()) || !file_->WriteAt(at + cbBy, piece)) {
      if (bOverwriting) ForgetFrames();
      return false;
    }
    bOverwriting = true;
  }
  return true;
}

void ApeFileWriter::ForgetFrames() {
  framePositions_.clear();
  std::fill(seekTable_.begin(), seekTable_.end(), 0);
  finalFrameBlocks_ = 0;
  cbWholeWords_ = 0;
  md5_ = Md5();
  partialWord_.clear();
  // Best effort: the write that failed before this one may fail again.
  (void)file_->WriteAt(kHeadBytes, seekTable_);
}

std::vector<uint8_t> ApeFileWriter::HeaderBytes() const {
  std::vector<uint8_t> h(format::kHeaderBytes);
  PutLE16(h.data(), static_cast<uint16_t>(setup_.params.compressionLevel));
  PutLE16(h.data() + 2, format::kFlagCreateWavHeader);
  PutLE32(h.data() + 4, setup_.blocksPerFrame);
  // Holds the block count of the latest frame, so it is the final one only once all frames are
  // written.
  PutLE32(h.data() + 8, finalFrameBlocks_);
  PutLE32(h.data() + 12, FramesWritten());
  PutLE16(h.data() + 16, static_cast<uint16_t>(setup_.params.bitsPerSample));
  PutLE16(h.data() + 18, static_cast<uint16_t>(setup_.params.channels));
  PutLE32(h.data() + 20, setup_.sampleRate);
  return h;
}

std::vector<uint8_t> ApeFileWriter::DescriptorBytes(const Md5::Digest& md5) const {
  std::vector<uint8_t> d(format::kDescriptorBytes);
  std::memcpy(d.data(), format::kMagic, 4);
  PutLE16(d.data() + 4, kWrittenVersion);
  PutLE32(d.data() + 8, format::kDescriptorBytes);
  PutLE32(d.data() + 12, format::kHeaderBytes);
  PutLE32(d.data() + 16, static_cast<uint32_t>(seekTable_.size()));
  PutLE32(d.data() + 20, 0); // no WAV header stored
  PutLE32(d.data() + 24, static_cast<uint32_t>(FrameDataBytes()));
  PutLE32(d.data() + 28, static_cast<uint32_t>(FrameDataBytes() >> 32));
  PutLE32(d.data() + 32, static_cast<uint32_t>(wavTail_.size()));
  std::memcpy(d.data() + 36, md5.data(), md5.size());
  return d;
}

int ApeFileWriter::Refresh() {
  // What jmac checks: the WAV header (none here), the frames and the WAV
  // tail, then the header and the seek table.
  const std::vector<uint8_t> header = HeaderBytes();
  Md5 md5 = md5_;
  if (!partialWord_.empty()) md5.Update(lastWord_);
  md5.Update(wavTail_);
  md5.Update(header);
  md5.Update(seekTable_);
  std::vector<uint8_t> head = DescriptorBytes(md5.Final());
  head.insert(head.end(), header.begin(), header.end());
  // One write inside the first page: the descriptor never disagrees with
  // the header.
  return file_->WriteAt(0, head) ? ERROR_SUCCESS : Fail(file_->Fault());
}

void ApeFileWriter::CompleteToFramesWritten() {
  // Whatever the failure left after the counted bytes (part of a frame) goes,
  // and the headers are written again in case it was theirs that failed.
  file_->Truncate(FileBytes());
  Refresh();
}

int ApeFileWriter::Finish(std::span<const uint8_t> terminating, uint32_t cbWavTerminating) {
  if (!file_) return ERROR_BAD_PARAMETER; // finished already
  if (fault_.error == ERROR_SUCCESS) {
    if (cbWavTerminating > terminating.size()) return ERROR_BAD_PARAMETER;
    if (file_->WriteAt(FrameDataEnd(), terminating)) {
      cbTerminating_ = terminating.size();
      wavTail_.assign(terminating.begin(), terminating.begin() + cbWavTerminating);
      Refresh();
    } else {
      Fail(file_->Fault());
    }
  }
  if (fault_.error) CompleteToFramesWritten();
  if (!file_->Close()) Fail(file_->Fault());
  file_.reset();
  return fault_.error;
}

} // namespace trackfuse::ape
