/*
 * Forwards to the libvorbis and libvorbisenc functions by export name, with signatures taken from
 * the headers through decltype. Set-up runs from the info record through one of the two encoder
 * set-ups to the analysis state and the block; the three header packets come before any audio.
 * Then samples are put into the analysis buffer and counted in, and blocks are taken out, analysed
 * and passed through bitrate management, which yields the packets. Clearing goes backwards: block,
 * analysis state, comments, info.
 */
#pragma once
// The libvorbis and libvorbisenc exports the Ogg Vorbis encoder calls
// ("vorbis.dll"): encoder set-up, comments, analysis, bitrate management.

#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>

#include "Control/stream/BoundLibrary.h"

namespace trackfuse {

class VorbisEncBinding final : private BoundLibrary {
public:
  VorbisEncBinding() : BoundLibrary("vorbis.dll") {}
  using BoundLibrary::Available;
  using BoundLibrary::Unload;

  void InfoInit(vorbis_info* vi) const {
    CallAs<decltype(::vorbis_info_init)>("vorbis_info_init", vi);
  }
  void InfoClear(vorbis_info* vi) const {
    CallAs<decltype(::vorbis_info_clear)>("vorbis_info_clear", vi);
  }
  // Quality runs from -0.1 to 1.0. Zero means success, here and in EncodeInit; vi must have been
  // through InfoInit first.
  int EncodeInitVbr(vorbis_info* vi, long channels, long rate, float quality) const {
    return CallAs<decltype(::vorbis_encode_init_vbr)>("vorbis_encode_init_vbr", vi, channels, rate,
                                                      quality);
  }
  // The limits go maximal, nominal, minimal, in bits per second.
  int EncodeInit(vorbis_info* vi, long channels, long rate, long maxBitrate, long nominalBitrate,
                 long minBitrate) const {
    return CallAs<decltype(::vorbis_encode_init)>("vorbis_encode_init", vi, channels, rate,
                                                  maxBitrate, nominalBitrate, minBitrate);
  }
  void CommentInit(vorbis_comment* vc) const {
    CallAs<decltype(::vorbis_comment_init)>("vorbis_comment_init", vc);
  }
  void CommentAddTag(vorbis_comment* vc, const char* tag, const char* contents) const {
    CallAs<decltype(::vorbis_comment_add_tag)>("vorbis_comment_add_tag", vc, tag, contents);
  }
  void CommentClear(vorbis_comment* vc) const {
    CallAs<decltype(::vorbis_comment_clear)>("vorbis_comment_clear", vc);
  }
  // The state keeps the pointer to vi, so vi must stay at its address until DspClear.
  int AnalysisInit(vorbis_dsp_state* v, vorbis_info* vi) const {
    return CallAs<decltype(::vorbis_analysis_init)>("vorbis_analysis_init", v, vi);
  }
  void DspClear(vorbis_dsp_state* v) const {
    CallAs<decltype(::vorbis_dsp_clear)>("vorbis_dsp_clear", v);
  }
  // The block keeps a pointer to v in the same way.
  int BlockInit(vorbis_dsp_state* v, vorbis_block* vb) const {
    return CallAs<decltype(::vorbis_block_init)>("vorbis_block_init", v, vb);
  }
  int BlockClear(vorbis_block* vb) const {
    return CallAs<decltype(::vorbis_block_clear)>("vorbis_block_clear", vb);
  }
  int AnalysisHeaderOut(vorbis_dsp_state* v, vorbis_comment* vc, ogg_packet* op,
                        ogg_packet* op_comm, ogg_packet* op_code) const {
    return CallAs<decltype(::vorbis_analysis_headerout)>("vorbis_analysis_headerout", v, vc, op,
                                                         op_comm, op_code);
  }
  // Gives one float array per channel with room for vals samples each; a later call may move them,
  // so fetch the pointers anew each time.
  float** AnalysisBuffer(vorbis_dsp_state* v, int vals) const {
    return CallAs<decltype(::vorbis_analysis_buffer)>("vorbis_analysis_buffer", v, vals);
  }
  // vals must not exceed what AnalysisBuffer was asked for; 0 declares the end of the input.
  int AnalysisWrote(vorbis_dsp_state* v, int vals) const {
    return CallAs<decltype(::vorbis_analysis_wrote)>("vorbis_analysis_wrote", v, vals);
  }
  // Returns 1 for each block taken out and 0 when more samples are needed, so it is called in a
  // loop.
  int AnalysisBlockOut(vorbis_dsp_state* v, vorbis_block* vb) const {
    return CallAs<decltype(::vorbis_analysis_blockout)>("vorbis_analysis_blockout", v, vb);
  }
  // With bitrate management op is null, and the packets come from BitrateFlushPacket.
  int Analysis(vorbis_block* vb, ogg_packet* op) const {
    return CallAs<decltype(::vorbis_analysis)>("vorbis_analysis", vb, op);
  }
  int BitrateAddBlock(vorbis_block* vb) const {
    return CallAs<decltype(::vorbis_bitrate_addblock)>("vorbis_bitrate_addblock", vb);
  }
  // Returns 1 while it hands out a packet; call it until 0 before adding the next block.
  int BitrateFlushPacket(vorbis_dsp_state* vd, ogg_packet* op) const {
    return CallAs<decltype(::vorbis_bitrate_flushpacket)>("vorbis_bitrate_flushpacket", vd, op);
  }
};

} // namespace trackfuse
