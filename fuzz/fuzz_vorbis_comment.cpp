// The Ogg Vorbis decoder's reading of the comment header: the input is the
// comment packet of a stream whose identification and setup headers (and
// a little audio) are fixed and valid, paged with libogg, opened with the
// decoder and its tags read.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Control/decoders/DecOGG.h"
#include "Control/encoders/OggStreamBinding.h"
#include "Control/encoders/VorbisEncBinding.h"
#include "fuzz/FuzzSupport.h"

namespace {

using namespace trackfuse;

[[noreturn]] void Fail(const char* sWhat) {
  std::fprintf(stderr, "fuzz_vorbis_comment: %s\n", sWhat);
  std::abort();
}

struct Packet {
  std::vector<uint8_t> bytes;
  int64_t granulepos = 0;
  bool bEnd = false;
};

// The packets of a short silent mono stream, made once with libvorbisenc
// through the encoder's bindings;
// the comment header that comes with them is left out.
class FixedStream {
public:
  FixedStream() {
    if (!vorbis_.Available()) Fail("libvorbis did not load");
    vorbis_info vi;
    vorbis_comment vc;
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_.InfoInit(&vi);
    if (vorbis_.EncodeInitVbr(&vi, 1, 8000, 0.1f) != 0) Fail("encoder setup refused");
    vorbis_.CommentInit(&vc);
    vorbis_.AnalysisInit(&vd, &vi);
    vorbis_.BlockInit(&vd, &vb);
    ogg_packet id, comment, setup;
    vorbis_.AnalysisHeaderOut(&vd, &vc, &id, &comment, &setup);
    identification = Copy(id);
    this->setup = Copy(setup);

    constexpr int kFrames = 800;
    float** channels = vorbis_.AnalysisBuffer(&vd, kFrames);
    std::memset(channels[0], 0, sizeof(float) * kFrames);
    vorbis_.AnalysisWrote(&vd, kFrames);
    vorbis_.AnalysisWrote(&vd, 0);
    while (vorbis_.AnalysisBlockOut(&vd, &vb) == 1) {
      vorbis_.Analysis(&vb, nullptr);
      vorbis_.BitrateAddBlock(&vb);
      ogg_packet op;
      while (vorbis_.BitrateFlushPacket(&vd, &op) == 1)
        audio.push_back(Copy(op));
    }
    vorbis_.BlockClear(&vb);
    vorbis_.DspClear(&vd);
    vorbis_.CommentClear(&vc);
    vorbis_.InfoClear(&vi);
    if (audio.empty()) Fail("no audio packets");
  }

  Packet identification, setup;
  std::vector<Packet> audio;

private:
  static Packet Copy(const ogg_packet& op) {
    return {std::vector<uint8_t>(op.packet, op.packet + op.bytes), op.granulepos, op.e_o_s != 0};
  }
  VorbisEncBinding vorbis_;
};

// Pages packets with libogg, through the encoder's bindings: the identification header alone on the
// first page, the other headers on pages of their own, then the audio.
class OggPager {
public:
  OggPager() {
    if (!ogg_.Available()) Fail("libogg did not load");
  }

  std::vector<uint8_t> Page(const FixedStream& fixed, const uint8_t* pComment, size_t cbComment) {
    ogg_stream_state os;
    ogg_.StreamInit(&os, 0x7f00d);
    std::vector<uint8_t> out;
    int64_t packetno = 0;
    auto add = [&](const uint8_t* p, size_t cb, int64_t granulepos, bool bEnd) {
      ogg_packet op{};
      op.packet = const_cast<unsigned char*>(p);
      op.bytes = static_cast<long>(cb);
      op.b_o_s = packetno == 0;
      op.e_o_s = bEnd;
      op.granulepos = granulepos;
      op.packetno = packetno++;
      ogg_.StreamPacketIn(&os, &op);
    };
    auto flush = [&] {
      ogg_page og;
      while (ogg_.StreamFlush(&os, &og) != 0) {
        out.insert(out.end(), og.header, og.header + og.header_len);
        out.insert(out.end(), og.body, og.body + og.body_len);
      }
    };
    add(fixed.identification.bytes.data(), fixed.identification.bytes.size(), 0, false);
    flush();
    add(pComment, cbComment, 0, false);
    add(fixed.setup.bytes.data(), fixed.setup.bytes.size(), 0, false);
    flush();
    for (const Packet& p : fixed.audio)
      add(p.bytes.data(), p.bytes.size(), p.granulepos, p.bEnd);
    flush();
    ogg_.StreamClear(&os);
    return out;
  }

private:
  OggStreamBinding ogg_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const FixedStream fixed;
  static OggPager pager;
  static DecOGG dec; // reused across inputs, as the component reuses it
  static const std::string sPath = fuzz::ScratchDir::Get().File("input.ogg");
  static const uint8_t kNoBytes = 0;
  const std::vector<uint8_t> ogg = pager.Page(fixed, size ? data : &kNoBytes, size);
  if (!fuzz::WriteWholeFile(sPath, ogg.data(), ogg.size())) return 0;
  if (dec.OpenSource(sPath) != STRM_OK) return 0;

  size_t cbTags = 0;
  for (const StrmTag& tag : dec.Tags()) {
    if (tag.TagValue().empty()) Fail("an empty tag");
    cbTags += tag.TagName().size() + tag.TagValue().size();
  }
  if (cbTags > size) Fail("tags longer than the comment packet");
  uint8_t buf[4096];
  int32_t cbRead = 0;
  for (int nReads = 0; dec.Read(buf, sizeof buf, cbRead) == STRM_OK; ++nReads)
    if (nReads > 64) Fail("reading does not end");
  dec.CloseSource();
  return 0;
}
