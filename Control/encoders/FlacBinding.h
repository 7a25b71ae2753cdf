/*
 * Reaches libFLAC through a library looked up by name at run time, so nothing here links against
 * it. Each wrapper takes its signature from the libFLAC header with decltype, which names the
 * function without using it, and passes the export's name as text; the two must agree. An encoder
 * goes through EncoderNew, the Set calls, InitStream, ProcessInterleaved, Finish and
 * EncoderDelete, in that order. Metadata blocks are built apart and handed over before InitStream.
 */
#pragma once
// The libFLAC exports the FLAC encoder calls ("libFLAC.dll"): the stream
// encoder and the metadata objects it writes (Vorbis comment, seek table).

#include <FLAC/metadata.h>
#include <FLAC/stream_encoder.h>

#include "Control/stream/BoundLibrary.h"

namespace trackfuse {

// Private inheritance keeps the calls by name inside the class: callers get the typed members and
// the two names brought out below.
class FlacBinding final : private BoundLibrary {
public:
  FlacBinding() : BoundLibrary("libFLAC.dll") {}
  using BoundLibrary::Available;
  using BoundLibrary::Unload;

  FLAC__StreamEncoder* EncoderNew() const {
    return CallAs<decltype(::FLAC__stream_encoder_new)>("FLAC__stream_encoder_new");
  }
  void EncoderDelete(FLAC__StreamEncoder* e) const {
    CallAs<decltype(::FLAC__stream_encoder_delete)>("FLAC__stream_encoder_delete", e);
  }
  // This and the other Set calls work only between EncoderNew and InitStream: libFLAC answers
  // false once the encoder is initialised.
  bool SetChannels(FLAC__StreamEncoder* e, uint32_t v) const {
    return CallAs<decltype(::FLAC__stream_encoder_set_channels)>(
        "FLAC__stream_encoder_set_channels", e, v);
  }
  bool SetBitsPerSample(FLAC__StreamEncoder* e, uint32_t v) const {
    return CallAs<decltype(::FLAC__stream_encoder_set_bits_per_sample)>(
        "FLAC__stream_encoder_set_bits_per_sample", e, v);
  }
  bool SetSampleRate(FLAC__StreamEncoder* e, uint32_t v) const {
    return CallAs<decltype(::FLAC__stream_encoder_set_sample_rate)>(
        "FLAC__stream_encoder_set_sample_rate", e, v);
  }
  bool SetCompressionLevel(FLAC__StreamEncoder* e, uint32_t v) const {
    return CallAs<decltype(::FLAC__stream_encoder_set_compression_level)>(
        "FLAC__stream_encoder_set_compression_level", e, v);
  }
  bool SetStreamableSubset(FLAC__StreamEncoder* e, FLAC__bool v) const {
    return CallAs<decltype(::FLAC__stream_encoder_set_streamable_subset)>(
        "FLAC__stream_encoder_set_streamable_subset", e, v);
  }
  // libFLAC works from the blocks themselves, so they must stay alive until Finish has returned.
  bool SetMetadata(FLAC__StreamEncoder* e, FLAC__StreamMetadata** blocks, uint32_t n) const {
    return CallAs<decltype(::FLAC__stream_encoder_set_metadata)>(
        "FLAC__stream_encoder_set_metadata", e, blocks, n);
  }
  // seek may be null for output that cannot go back; STREAMINFO in the stream then keeps what was
  // known at the start. A seek without a tell is refused. client comes back as the last argument
  // of each callback.
  FLAC__StreamEncoderInitStatus
  InitStream(FLAC__StreamEncoder* e, FLAC__StreamEncoderWriteCallback write,
             FLAC__StreamEncoderSeekCallback seek, FLAC__StreamEncoderTellCallback tell,
             FLAC__StreamEncoderMetadataCallback metadata, void* client) const {
    return CallAs<decltype(::FLAC__stream_encoder_init_stream)>(
        "FLAC__stream_encoder_init_stream", e, write, seek, tell, metadata, client);
  }
  // nFrames counts samples per channel: 1000 stereo frames are 2000 values in samples.
  bool ProcessInterleaved(FLAC__StreamEncoder* e, const FLAC__int32* samples,
                          uint32_t nFrames) const {
    return CallAs<decltype(::FLAC__stream_encoder_process_interleaved)>(
        "FLAC__stream_encoder_process_interleaved", e, samples, nFrames);
  }
  bool Finish(FLAC__StreamEncoder* e) const {
    return CallAs<decltype(::FLAC__stream_encoder_finish)>("FLAC__stream_encoder_finish", e);
  }

  FLAC__StreamMetadata* MetadataNew(FLAC__MetadataType type) const {
    return CallAs<decltype(::FLAC__metadata_object_new)>("FLAC__metadata_object_new", type);
  }
  void MetadataDelete(FLAC__StreamMetadata* m) const {
    CallAs<decltype(::FLAC__metadata_object_delete)>("FLAC__metadata_object_delete", m);
  }
  bool CommentEntryFromPair(FLAC__StreamMetadata_VorbisComment_Entry* entry, const char* name,
                            const char* value) const {
    return CallAs<decltype(::FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair)>(
        "FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair", entry, name, value);
  }
  // Stores a copy: the entry stays the caller's to free.
  bool AppendComment(FLAC__StreamMetadata* m,
                     FLAC__StreamMetadata_VorbisComment_Entry entry) const {
    return CallAs<decltype(::FLAC__metadata_object_vorbiscomment_append_comment)>(
        "FLAC__metadata_object_vorbiscomment_append_comment", m, entry, true);
  }
  // A point takes 18 bytes in the file, so 100 of them reserve 1800 bytes that
  // FlacStreamHeader::RewriteSeekTable can later fill in place.
  bool AppendPlaceholders(FLAC__StreamMetadata* m, uint32_t nPoints) const {
    return CallAs<decltype(::FLAC__metadata_object_seektable_template_append_placeholders)>(
        "FLAC__metadata_object_seektable_template_append_placeholders", m, nPoints);
  }
};

} // namespace trackfuse
