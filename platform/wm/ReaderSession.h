#pragma once
// One file open in the reader: its outputs, the one chosen for delivery,
// the range asked for and the attributes of its header.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/wm/AttributeStore.h"
#include "platform/wm/MediaInput.h"
#include "platform/wm/OutputDecoder.h"
#include "platform/wm/SampleBufferPool.h"
#include "platform/wm/SampleCursor.h"

namespace trackfuse::wm {

struct DeliveredSample {
  SampleBuffer* buffer = nullptr; // a new reference
  uint64_t time = 0;              // 100-ns units
  uint64_t duration = 0;
  uint32_t output = 0;
};

class ReaderSession {
public:
  // NS_E_FILE_OPEN_FAILED when the file cannot be opened or probed.
  static HRESULT Open(const std::string& sPathUtf8, std::unique_ptr<ReaderSession>& session);

  uint32_t OutputCount() const { return static_cast<uint32_t>(outputs_.size()); }
  const OutputDecoder& Output(uint32_t nOutput) const { return *outputs_[nOutput]; }
  uint32_t ChosenOutput() const { return chosen_; }
  // Delivers output nOutput in format wfx from now on, from the start of the
  // range (the whole file when the output changes).
  HRESULT ChooseOutput(uint32_t nOutput, const WAVEFORMATEX& wfx);

  HRESULT SetRangeByFrame(uint32_t nOutput, uint64_t frame, int64_t nFrames);
  HRESULT SetRange(uint64_t cnsStart, int64_t cnsDuration);
  HRESULT NextSample(DeliveredSample& sample);

  const AttributeStore& Attributes() const { return attributes_; }

private:
  ReaderSession() = default;
  HRESULT StartRange(int64_t startFrame, int64_t endFrame);
  uint64_t TimeOf(int64_t frame) const;

  MediaInput input_;
  std::vector<std::unique_ptr<OutputDecoder>> outputs_;
  AttributeStore attributes_;
  uint32_t chosen_ = 0;
  std::unique_ptr<SampleCursor> cursor_;
  // The range in frames of the chosen output; a negative end: to the end.
  int64_t startFrame_ = 0;
  int64_t endFrame_ = -1;
  bool bPositioned_ = false; // the cursor stands at startFrame_
  HRESULT endResult_ = S_OK; // once set, what every further read answers
  SampleBufferPool buffers_;
};

} // namespace trackfuse::wm
