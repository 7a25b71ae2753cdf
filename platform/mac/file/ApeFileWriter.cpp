/*
 * Streams frames to disk behind a zeroed gap that is filled in once the totals are known. Create
 * reserves the gap, WriteFrame notes where a frame starts and sends its bytes through
 * AppendStream, and Finish flushes the last word, appends the tail and writes the front. A failed
 * write sticks in error_ and blocks later ones, and a writer destroyed without a successful Finish
 * removes its file. The MD5 runs along with the appended bytes, so the order of appends is part of
 * the result.
 */
#include "platform/mac/file/ApeFileWriter.h"

#include <cstring>

#include "platform/common/Endian.h"
#include "platform/mac/apesdk.h"
#include "platform/mac/file/ApeFormat.h"
#include "platform/mac/file/StreamWordOrder.h"

namespace trackfuse::ape {

using endian::PutLE16;
using endian::PutLE32;

namespace {
constexpr int kWrittenVersion = 3990;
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

std::unique_ptr<ApeFileWriter> ApeFileWriter::Create(const std::string& sPath,
                                                     const ApeWriterSetup& setup) {
  std::unique_ptr<OutputFile> file = OutputFile::Create(sPath);
  if (!file) return nullptr;
  std::unique_ptr<ApeFileWriter> writer(new ApeFileWriter(std::move(file), setup));
  // Zeros where the headers and the seek table go, until Finish knows them.
  const std::vector<uint8_t> reserved(writer->FirstFramePosition(), 0);
  if (!writer->file_->Append(reserved)) {
    writer->Abandon();
    return nullptr;
  }
  return writer;
}

ApeFileWriter::ApeFileWriter(std::unique_ptr<OutputFile> file, const ApeWriterSetup& setup)
    : file_(std::move(file)), setup_(setup) {}

ApeFileWriter::~ApeFileWriter() {
  if (!finished_) Abandon();
}

uint64_t ApeFileWriter::FirstFramePosition() const {
  // With 1000 entries the frames start at 52 + 24 + 4000 = 4076.
  return format::kDescriptorBytes + format::kHeaderBytes + uint64_t(setup_.seekTableEntries) * 4;
}

// Sets finished_ so that the destructor does not repeat this, and leaves an error behind so that
// later WriteFrame and Finish calls return before they reach the released file_.
void ApeFileWriter::Abandon() {
  if (file_) file_->Remove();
  file_.reset();
  finished_ = true;
  if (error_ == ERROR_SUCCESS) error_ = ERROR_UNDEFINED;
}

// What goes through here enters the checksum; bytes that must stay out of it are appended to file_
// directly.
bool ApeFileWriter::AppendFileBytes(std::span<const uint8_t> bytes) {
  if (!file_->Append(bytes)) return false;
  md5_.Update(bytes);
  return true;
}

// Frames follow each other byte by byte in the stream; whole words go to
// the file swapped, the rest waits for the next frame.
bool ApeFileWriter::AppendStream(std::span<const uint8_t> coded) {
  // Three waiting bytes and 10 new ones make 13: 12 go out now and 1 waits.
  words_.assign(partialWord_.begin(), partialWord_.end());
  words_.insert(words_.end(), coded.begin(), coded.end());
  const size_t cbWhole = words_.size() / kStreamWordBytes * kStreamWordBytes;
  partialWord_.assign(words_.begin() + cbWhole, words_.end());
  words_.resize(cbWhole);
  SwapStreamWords(words_);
  // Counts the bytes handed in, while cbFrameData_ counts the words written; the two differ by
  // what still waits in partialWord_.
  cbStream_ += coded.size();
  if (!AppendFileBytes(words_)) return false;
  cbFrameData_ += cbWhole;
  return true;
}

int ApeFileWriter::WriteFrame(std::span<const uint8_t> coded, uint32_t blocks) {
  if (error_) return error_;
  // A refused argument leaves error_ alone, so the writer stays usable; a full seek table or a
  // failed append does not.
  if (blocks == 0 || blocks > setup_.blocksPerFrame || coded.empty()) return ERROR_BAD_PARAMETER;
  // Only the last frame is short, and the seek table has no room for more.
  if (finalFrameBlocks_ != 0 && finalFrameBlocks_ != setup_.blocksPerFrame)
    return ERROR_BAD_PARAMETER;
  if (framePositions_.size() >= setup_.seekTableEntries) return error_ = ERROR_IO_WRITE;
  // Taken before AppendStream moves cbStream_, so it is this frame's own start, which may fall
  // inside a word.
  framePositions_.push_back(FirstFramePosition() + cbStream_);
  finalFrameBlocks_ = blocks;
  if (!AppendStream(coded)) return error_ = ERROR_IO_WRITE;
  return ERROR_SUCCESS;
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

// Unused entries stay zero: decoders read as many as there are frames.
std::vector<uint8_t> ApeFileWriter::SeekTableBytes() const {
  std::vector<uint8_t> table(size_t(setup_.seekTableEntries) * 4, 0);
  // Positions past 4 GiB keep their low 32 bits; ApeHeaderParser regains the rest where an entry
  // is lower than the one before.
  for (size_t i = 0; i < framePositions_.size(); ++i)
    PutLE32(table.data() + 4 * i, static_cast<uint32_t>(framePositions_[i]));
  return table;
}

std::vector<uint8_t> ApeFileWriter::DescriptorBytes(const Md5::Digest& md5) const {
  std::vector<uint8_t> d(format::kDescriptorBytes);
  std::memcpy(d.data(), format::kMagic, 4);
  PutLE16(d.data() + 4, kWrittenVersion);
  // Bytes 6 and 7, the padding after the version, stay zero from the vector's initial fill.
  PutLE32(d.data() + 8, format::kDescriptorBytes);
  PutLE32(d.data() + 12, format::kHeaderBytes);
  PutLE32(d.data() + 16, setup_.seekTableEntries * 4);
  PutLE32(d.data() + 20, 0); // no WAV header stored
  PutLE32(d.data() + 24, static_cast<uint32_t>(cbFrameData_));
  PutLE32(d.data() + 28, static_cast<uint32_t>(cbFrameData_ >> 32));
  PutLE32(d.data() + 32, cbWavTerminating_);
  std::memcpy(d.data() + 36, md5.data(), md5.size());
  return d;
}

int ApeFileWriter::Finish(std::span<const uint8_t> terminating, uint32_t cbWavTerminating) {
  if (error_) return error_;
  if (cbWavTerminating > terminating.size()) return ERROR_BAD_PARAMETER;
  // The last word, completed with zeros.
  if (!partialWord_.empty()) {
    // A single waiting byte goes out as one word with three zeros.
    words_ = partialWord_;
    words_.resize(kStreamWordBytes, 0);
    SwapStreamWords(words_);
    partialWord_.clear();
    if (!AppendFileBytes(words_)) return error_ = ERROR_IO_WRITE;
    // The padding counts as frame data, since the WAV tail starts after it.
    cbFrameData_ += kStreamWordBytes;
  }
  // The checksum covers the WAV tail, not what follows it (an APE tag).
  cbWavTerminating_ = cbWavTerminating;
  if (!AppendFileBytes(terminating.first(cbWavTerminating)) ||
      !file_->Append(terminating.subspan(cbWavTerminating)))
    return error_ = ERROR_IO_WRITE;

  // What jmac checks: the WAV header (none here), the frames and the WAV
  // tail, then the header and the seek table.
  const std::vector<uint8_t> header = HeaderBytes();
  const std::vector<uint8_t> table = SeekTableBytes();
  // Hashed after the frames although they lie before them in the file. The descriptor holds the
  // digest and so cannot be covered by it.
  md5_.Update(header);
  md5_.Update(table);
  const std::vector<uint8_t> descriptor = DescriptorBytes(md5_.Final());
  if (!file_->WriteAt(0, descriptor) || !file_->WriteAt(descriptor.size(), header) ||
      !file_->WriteAt(descriptor.size() + header.size(), table) || !file_->Close())
    return error_ = ERROR_IO_WRITE;
  // Set only after Close succeeds; after an earlier failure the destructor still removes the file.
  finished_ = true;
  file_.reset();
  return ERROR_SUCCESS;
}

} // namespace trackfuse::ape
