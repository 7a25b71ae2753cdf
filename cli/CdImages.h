#pragma once
// CUE/BIN images attached as virtual drives for one command, detached when
// it ends.

#include <optional>
#include <string>
#include <vector>

namespace trackfuse::cli {

class CdImages {
public:
  CdImages() = default;
  ~CdImages();
  CdImages(const CdImages&) = delete;
  CdImages& operator=(const CdImages&) = delete;

  // The drive letter the image went to; nullopt, with the reason reported,
  // when the image cannot be served.
  std::optional<char> Attach(const std::string& sCueSheet);

private:
  std::vector<char> letters_;
};

} // namespace trackfuse::cli
