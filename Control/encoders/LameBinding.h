/*
 * Forwards each lame_ member to the library export of the same name and hands back its result
 * unchanged. Available() comes first, as it binds the library. A handle then runs through
 * lame_init, the setters, lame_init_params, the encode calls, lame_encode_flush,
 * lame_get_lametag_frame and lame_close. LAME reports a refused setting or a failed encode with a
 * negative number, which is left to the caller to check.
 */
#pragma once
// LAME, bound by name ("lame_enc.dll") at run time: one typed member per
// export the MP3 encoder calls.

#include <lame/lame.h>

#include <cstddef>

#include "Control/stream/BoundLibrary.h"

namespace trackfuse {

class LameBinding {
public:
  // Binds the library on first use; false, with nothing loaded, while it is
  // not there.
  bool Available() { return library_.Available(); }

  // Null when LAME cannot allocate the handle; otherwise the handle must end in lame_close.
  lame_t lame_init() const { return Call<lame_t>("lame_init"); }
  int lame_set_in_samplerate(lame_t gfp, int v) const {
    return Call<int>("lame_set_in_samplerate", gfp, v);
  }
  int lame_set_num_channels(lame_t gfp, int v) const {
    return Call<int>("lame_set_num_channels", gfp, v);
  }
  // 0 leaves the output rate to LAME; lame_get_out_samplerate tells the choice after
  // lame_init_params.
  int lame_set_out_samplerate(lame_t gfp, int v) const {
    return Call<int>("lame_set_out_samplerate", gfp, v);
  }
  int lame_set_mode(lame_t gfp, MPEG_mode v) const { return Call<int>("lame_set_mode", gfp, v); }
  int lame_set_brate(lame_t gfp, int v) const { return Call<int>("lame_set_brate", gfp, v); }
  int lame_set_quality(lame_t gfp, int v) const { return Call<int>("lame_set_quality", gfp, v); }
  int lame_set_VBR(lame_t gfp, vbr_mode v) const { return Call<int>("lame_set_VBR", gfp, v); }
  int lame_set_VBR_q(lame_t gfp, int v) const { return Call<int>("lame_set_VBR_q", gfp, v); }
  // When on, LAME starts the stream with a placeholder frame, to be overwritten at the end with
  // what lame_get_lametag_frame gives.
  int lame_set_bWriteVbrTag(lame_t gfp, int v) const {
    return Call<int>("lame_set_bWriteVbrTag", gfp, v);
  }
  int lame_set_VBR_max_bitrate_kbps(lame_t gfp, int v) const {
    return Call<int>("lame_set_VBR_max_bitrate_kbps", gfp, v);
  }
  int lame_set_VBR_min_bitrate_kbps(lame_t gfp, int v) const {
    return Call<int>("lame_set_VBR_min_bitrate_kbps", gfp, v);
  }
  int lame_set_VBR_mean_bitrate_kbps(lame_t gfp, int v) const {
    return Call<int>("lame_set_VBR_mean_bitrate_kbps", gfp, v);
  }
  int lame_set_VBR_hard_min(lame_t gfp, int v) const {
    return Call<int>("lame_set_VBR_hard_min", gfp, v);
  }
  int lame_set_strict_ISO(lame_t gfp, int v) const {
    return Call<int>("lame_set_strict_ISO", gfp, v);
  }
  int lame_set_error_protection(lame_t gfp, int v) const {
    return Call<int>("lame_set_error_protection", gfp, v);
  }
  int lame_set_copyright(lame_t gfp, int v) const {
    return Call<int>("lame_set_copyright", gfp, v);
  }
  int lame_set_original(lame_t gfp, int v) const { return Call<int>("lame_set_original", gfp, v); }
  int lame_set_errorf(lame_t gfp, lame_report_function fn) const {
    return Call<int>("lame_set_errorf", gfp, fn);
  }
  int lame_set_debugf(lame_t gfp, lame_report_function fn) const {
    return Call<int>("lame_set_debugf", gfp, fn);
  }
  int lame_set_msgf(lame_t gfp, lame_report_function fn) const {
    return Call<int>("lame_set_msgf", gfp, fn);
  }
  // Puts the settings into effect: the setters have to come before it, encoding after it.
  int lame_init_params(lame_t gfp) const { return Call<int>("lame_init_params", gfp); }
  int lame_get_num_channels(lame_t gfp) const { return Call<int>("lame_get_num_channels", gfp); }
  // The library reads the samples only; its prototype is not const.
  int lame_encode_buffer_interleaved(lame_t gfp, short* pcm, int nSamples, unsigned char* mp3buf,
                                     int cbMp3buf) const {
    // nSamples is per channel, so pcm holds twice that many values. The result is the number of
    // bytes put into mp3buf, which may be 0 while LAME gathers a frame.
    return Call<int>("lame_encode_buffer_interleaved", gfp, pcm, nSamples, mp3buf, cbMp3buf);
  }
  // LAME's worst case is 1.25 times nSamples plus 7200 bytes: 1152 samples want an mp3buf of 8640.
  int lame_encode_buffer(lame_t gfp, const short* left, const short* right, int nSamples,
                         unsigned char* mp3buf, int cbMp3buf) const {
    return Call<int>("lame_encode_buffer", gfp, left, right, nSamples, mp3buf, cbMp3buf);
  }
  // Brings out the samples LAME still holds; without it the end of the audio is lost.
  int lame_encode_flush(lame_t gfp, unsigned char* mp3buf, int cbMp3buf) const {
    return Call<int>("lame_encode_flush", gfp, mp3buf, cbMp3buf);
  }
  int lame_get_bWriteVbrTag(lame_t gfp) const { return Call<int>("lame_get_bWriteVbrTag", gfp); }
  int lame_get_out_samplerate(lame_t gfp) const {
    return Call<int>("lame_get_out_samplerate", gfp);
  }
  // The finished VBR header frame; the size it needs, nothing copied, when
  // cbBuffer is smaller.
  size_t lame_get_lametag_frame(lame_t gfp, unsigned char* buffer, size_t cbBuffer) const {
    return Call<size_t>("lame_get_lametag_frame", gfp, buffer, cbBuffer);
  }
  int lame_close(lame_t gfp) const { return Call<int>("lame_close", gfp); }

private:
  // The argument types as passed are all the library call learns of the export's signature, so a
  // member's parameters must match the LAME prototype exactly: the compiler does not compare them.
  template <class R, class... A> R Call(const char* sExport, A... args) const {
    return library_.Call<R>(sExport, args...);
  }

  BoundLibrary library_{"lame_enc.dll"};
};

} // namespace trackfuse
