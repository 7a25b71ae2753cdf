#pragma once
// Media files for the reader's suites, made once per run by ffmpeg, sox and
// lame into one folder that lives until the suites end.

#include <string>

namespace trackfuse::test {

struct ReaderFixtures {
  std::string wmaV1Stereo, wmaV2Stereo, wmaV2Mono; // 2 s, tagged
  std::string mp3Cbr, mp3Vbr;                      // 2 s, ID3 tags from lame
  std::string wmv;                                 // video and sound
  std::string twoAudioStreams; // MKV: 440 Hz stereo 44.1 kHz, 1 kHz mono 22.05 kHz
  // Tag values given to the tagged files.
  std::string title = "Grüße aus Köln", artist = "Æsa Ørn", album = "Weiße Nächte", year = "2021",
              genre = "Ambient", track = "7", comment = "made for the reader";
};

// 60 s of a sweep (no two stretches alike), mono 44.1 kHz, for seeking.
struct SweepFixtures {
  std::string wav, wma, mp3Cbr, mp3Vbr, flac;
};

// Each set is made the first time it is asked for.
const ReaderFixtures& Fixtures();
const SweepFixtures& Sweeps();

} // namespace trackfuse::test
