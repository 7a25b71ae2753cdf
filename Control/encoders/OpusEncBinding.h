/*
 * Reaches each libopusenc function by its export name in the library opened under "opusenc.dll".
 * The decltype of the header's declaration gives CallAs the signature and is never evaluated, so
 * these calls need no import library. An encoding goes from the comments to an encoder, its
 * settings, the header, the samples, the drain and last the destruction.
 */
#pragma once
// The libopusenc exports the Opus encoder calls ("opusenc.dll"): comments,
// an encoder writing its Ogg pages through our callbacks, its settings.

#include <opusenc.h>

#include "Control/stream/BoundLibrary.h"

namespace trackfuse {

class OpusEncBinding final : private BoundLibrary {
public:
  OpusEncBinding() : BoundLibrary("opusenc.dll") {}
  using BoundLibrary::Available;
  using BoundLibrary::Unload;

  OggOpusComments* CommentsCreate() const {
    return CallAs<decltype(::ope_comments_create)>("ope_comments_create");
  }
  int CommentsAdd(OggOpusComments* comments, const char* tag, const char* val) const {
    return CallAs<decltype(::ope_comments_add)>("ope_comments_add", comments, tag, val);
  }
  void CommentsDestroy(OggOpusComments* comments) const {
    CallAs<decltype(::ope_comments_destroy)>("ope_comments_destroy", comments);
  }
  OggOpusEnc* EncoderCreateCallbacks(const OpusEncCallbacks* callbacks, void* user,
                                     OggOpusComments* comments, opus_int32 rate, int channels,
                                     int family, int* error) const {
    return CallAs<decltype(::ope_encoder_create_callbacks)>(
        "ope_encoder_create_callbacks", callbacks, user, comments, rate, channels, family, error);
  }
  // Every setting we make takes one 32-bit value.
  int EncoderCtl(OggOpusEnc* enc, int request, opus_int32 value) const {
    // The library's function is variadic: an OPUS_SET_ macro expands to the request and value
    // expected here, while a getter, which wants a pointer, does not fit.
    return CallAs<decltype(::ope_encoder_ctl)>("ope_encoder_ctl", enc, request, value);
  }
  int EncoderFlushHeader(OggOpusEnc* enc) const {
    return CallAs<decltype(::ope_encoder_flush_header)>("ope_encoder_flush_header", enc);
  }
  int EncoderWrite(OggOpusEnc* enc, const opus_int16* pcm, int framesPerChannel) const {
    // Samples are interleaved and counted per channel: 960 frames of stereo are 1920 values.
    return CallAs<decltype(::ope_encoder_write)>("ope_encoder_write", enc, pcm, framesPerChannel);
  }
  int EncoderDrain(OggOpusEnc* enc) const {
    // Must come before EncoderDestroy, which does not write out buffered audio.
    return CallAs<decltype(::ope_encoder_drain)>("ope_encoder_drain", enc);
  }
  void EncoderDestroy(OggOpusEnc* enc) const {
    CallAs<decltype(::ope_encoder_destroy)>("ope_encoder_destroy", enc);
  }
};

} // namespace trackfuse
