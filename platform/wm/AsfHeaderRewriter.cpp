/*
 * Builds the complete new header in memory and checks it before the file is touched, then changes
 * the file in a fixed order: grow it if needed, move the tail, cut what is left over, write the
 * header at offset 0. ReplaceDescriptions drives this, SplicedHeader works on byte vectors alone,
 * and MoveTail shifts data through one reused block. File wraps a single descriptor with
 * positioned reads and writes, so the steps depend on no shared file offset.
 */
#include "platform/wm/AsfHeaderRewriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>

#include "platform/common/Endian.h"
#include "platform/wm/AsfObjects.h"

namespace trackfuse::wm {

namespace {

using Bytes = std::vector<uint8_t>;

// A header beyond this is not one the writer made.
constexpr uint64_t kMaxHeaderBytes = uint64_t{16} << 20;

// Owns the descriptor; copying is deleted so that two objects cannot close the same one. fd_ is -1
// when the open failed and after Close, and the destructor then leaves it alone.
class File {
public:
  explicit File(const std::string& sPath) : fd_(::open(sPath.c_str(), O_RDWR | O_CLOEXEC)) {}
  ~File() {
    if (fd_ >= 0) ::close(fd_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  bool Size(uint64_t& cb) const {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return false;
    cb = static_cast<uint64_t>(st.st_size);
    return true;
  }
  // pread may return fewer bytes than asked, so the loop goes on from where it stopped. A call
  // interrupted by a signal is repeated; 0 means the end of the file, so a range reaching past it
  // gives false.
  bool ReadAt(uint64_t at, uint8_t* p, size_t cb) const {
    while (cb > 0) {
      const ssize_t n = ::pread(fd_, p, cb, static_cast<off_t>(at));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      p += n, at += static_cast<uint64_t>(n), cb -= static_cast<size_t>(n);
    }
    return true;
  }
  // Writing past the end extends the file, which ReplaceDescriptions uses to claim room.
  bool WriteAt(uint64_t at, const uint8_t* p, size_t cb) const {
    while (cb > 0) {
      const ssize_t n = ::pwrite(fd_, p, cb, static_cast<off_t>(at));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      p += n, at += static_cast<uint64_t>(n), cb -= static_cast<size_t>(n);
    }
    return true;
  }
  bool Truncate(uint64_t cb) const { return ::ftruncate(fd_, static_cast<off_t>(cb)) == 0; }
  // Closes now, so a late write error is seen.
  bool Close() { return ::close(std::exchange(fd_, -1)) == 0; }

private:
  int fd_;
};

// The new header: the muxer's description objects left out, ours in the
// place of the first of them (else after the File Properties Object), its
// size, count and the file's size set. Empty when the old one is not sound.
Bytes SplicedHeader(const Bytes& header, const AsfObjectRun& inserted, uint64_t cbFileTail) {
  // Offsets such as filePropertiesAt count from the start of children, not of the header, so they
  // already include our objects when those were inserted earlier.
  Bytes children;
  uint32_t nChildren = 0;
  bool bInserted = false, bFileProperties = false;
  size_t filePropertiesAt = 0;
  auto insert = [&] {
    children.insert(children.end(), inserted.bytes.begin(), inserted.bytes.end());
    nChildren += inserted.nObjects;
    bInserted = true;
  };
  for (size_t at = asf::kHeaderObjectFixedSize; at < header.size();) {
    if (header.size() - at < asf::kObjectHeaderSize) return {};
    const uint64_t cbObject = asf::GetLE64(&header[at + 16]);
    // A size of 0 would keep the loop from advancing, and one under 24 would land inside the
    // object's own header. Comparing with the bytes left, instead of adding to at, cannot
    // overflow.
    if (cbObject < asf::kObjectHeaderSize || cbObject > header.size() - at) return {};
    const uint8_t* object = &header[at];
    if (asf::IsObject(object, asf::kContentDescriptionObject) ||
        asf::IsObject(object, asf::kExtendedContentDescriptionObject)) {
      if (!bInserted) insert();
    } else {
      if (asf::IsObject(object, asf::kFilePropertiesObject)) {
        if (bFileProperties || cbObject < asf::kFilePropertiesFileSizeOffset + sizeof(uint64_t))
          return {};
        bFileProperties = true;
        filePropertiesAt = children.size();
      }
      children.insert(children.end(), object, object + cbObject);
      ++nChildren;
    }
    at += static_cast<size_t>(cbObject);
  }
  if (!bFileProperties) return {};
  // Going in behind the File Properties Object keeps filePropertiesAt valid. If that object comes
  // first and is 104 bytes long, ours start at 0 + 104.
  if (!bInserted) {
    const size_t after = filePropertiesAt + asf::GetLE64(&children[filePropertiesAt + 16]);
    children.insert(children.begin() + static_cast<long>(after), inserted.bytes.begin(),
                    inserted.bytes.end());
    nChildren += inserted.nObjects;
  }
  // The old fixed part is copied for its identifier and its two reserved bytes; the size at 16 and
  // the count at 24 are then overwritten.
  Bytes spliced(header.begin(), header.begin() + asf::kHeaderObjectFixedSize);
  spliced.insert(spliced.end(), children.begin(), children.end());
  asf::PutLE64(&spliced[16], spliced.size());
  endian::PutLE32(&spliced[24], nChildren);
  // With the File Properties Object as first child this is 30 + 0 + 40 = 70.
  const size_t fileSizeAt =
      asf::kHeaderObjectFixedSize + filePropertiesAt + asf::kFilePropertiesFileSizeOffset;
  asf::PutLE64(&spliced[fileSizeAt], spliced.size() + cbFileTail);
  return spliced;
}

// Moves [from, end) to start at to, front first when it moves down and back
// first when it moves up, so no byte is overwritten before it is copied.
bool MoveTail(const File& file, uint64_t from, uint64_t end, uint64_t to, size_t cbBlock) {
  if (to == from) return true;
  // At least one byte even for an empty tail, provided cbBlock is not 0; an empty block would keep
  // the loops from advancing.
  Bytes block(std::min<uint64_t>(cbBlock, std::max<uint64_t>(end - from, 1)));
  if (to < from) {
    for (uint64_t at = from; at < end;) {
      const size_t cb = static_cast<size_t>(std::min<uint64_t>(block.size(), end - at));
      if (!file.ReadAt(at, block.data(), cb) || !file.WriteAt(at - (from - to), block.data(), cb))
        return false;
      at += cb;
    }
    return true;
  }
  // Moving [5000, 5250) up to 5100 in blocks of 100 reads at 5150, 5050 and 5000 (the last one 50
  // bytes) and writes each 100 higher.
  for (uint64_t at = end; at > from;) {
    const size_t cb = static_cast<size_t>(std::min<uint64_t>(block.size(), at - from));
    at -= cb;
    if (!file.ReadAt(at, block.data(), cb) || !file.WriteAt(at + (to - from), block.data(), cb))
      return false;
  }
  return true;
}

} // namespace

bool AsfHeaderRewriter::ReplaceDescriptions(const std::string& sPathUtf8,
                                            const std::vector<Attribute>& attributes,
                                            size_t cbBlock) {
  const auto inserted = AsfDescriptionObjects::Build(attributes);
  File file(sPathUtf8);
  uint64_t cbFile = 0;
  if (!inserted || !file.IsOpen() || !file.Size(cbFile) || cbBlock == 0) return false;

  Bytes header(asf::kHeaderObjectFixedSize);
  if (cbFile < header.size() || !file.ReadAt(0, header.data(), header.size()) ||
      !asf::IsObject(header.data(), asf::kHeaderObject))
    return false;
  const uint64_t cbHeader = asf::GetLE64(&header[16]);
  // The upper limits also bound the resize below, so a damaged size field cannot ask for a huge
  // buffer.
  if (cbHeader < header.size() || cbHeader > cbFile || cbHeader > kMaxHeaderBytes) return false;
  header.resize(static_cast<size_t>(cbHeader));
  if (!file.ReadAt(asf::kHeaderObjectFixedSize, &header[asf::kHeaderObjectFixedSize],
                   header.size() - asf::kHeaderObjectFixedSize))
    return false;

  const uint64_t cbTail = cbFile - cbHeader;
  const Bytes spliced = SplicedHeader(header, *inserted, cbTail);
  if (spliced.empty()) return false;
  const uint64_t cbNewHeader = spliced.size();
  // A header growing from 5000 to 5200 bytes in a file of 105000 gets 200 zeros at 105000, which
  // gives the final length of 105200 at once.
  if (cbNewHeader > cbHeader) {
    // Claim the room first: a full disk then fails here, before any byte
    // has moved, and the file stays as it was.
    const Bytes zeros(static_cast<size_t>(cbNewHeader - cbHeader));
    if (!file.WriteAt(cbFile, zeros.data(), zeros.size())) {
      file.Truncate(cbFile);
      return false;
    }
  }
  // The tail moves before the header is written, since a longer header would cover tail bytes not
  // yet copied. The cut comes after the move for the same reason: the old end holds data until
  // then.
  if (!MoveTail(file, cbHeader, cbFile, cbNewHeader, cbBlock)) return false;
  if (cbNewHeader < cbHeader && !file.Truncate(cbNewHeader + cbTail)) return false;
  if (!file.WriteAt(0, spliced.data(), spliced.size())) return false;
  return file.Close();
}

} // namespace trackfuse::wm
