#pragma once
// Mixing coefficients from one channel layout to another: libswresample's
// standard down- and upmix for the speaker layouts it knows, scaled so that
// no output channel can exceed full scale.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace trackfuse {

class ChannelMixMatrix {
public:
  // A mask of 0, or one that does not name nChannels speakers, stands for
  // the usual layout of that many channels.
  struct Layout {
    uint16_t nChannels = 0;
    uint32_t dwChannelMask = 0;
  };

  static ChannelMixMatrix Between(const Layout& src, const Layout& dst);

  uint16_t SourceChannels() const { return nSrc_; }
  uint16_t DestinationChannels() const { return nDst_; }
  // Weight of source channel iSrc in destination channel iDst.
  double At(unsigned iDst, unsigned iSrc) const { return weights_[size_t{iDst} * nSrc_ + iSrc]; }
  // Row-major, one row of SourceChannels() weights per destination channel.
  const std::vector<double>& Weights() const { return weights_; }

private:
  ChannelMixMatrix(uint16_t nSrc, uint16_t nDst, std::vector<double> weights)
      : nSrc_(nSrc), nDst_(nDst), weights_(std::move(weights)) {}

  uint16_t nSrc_;
  uint16_t nDst_;
  std::vector<double> weights_;
};

} // namespace trackfuse
