#pragma once
// What -v tells on stderr before a join runs: the target and its encoder
// settings, the join's format, and each input's format and length.

#include <vector>

#include "InputSurvey.h"
#include "JoinRequest.h"
#include "trackfuse/AudioJoin.h"

namespace trackfuse::cli {

class VerboseReport {
public:
  // join has been configured from request; inputs are its entries'.
  VerboseReport(const IAudioJoin& join, const JoinRequest& request,
                const std::vector<SurveyedInput>& inputs)
      : join_(join), request_(request), inputs_(inputs) {}

  void Print() const;

private:
  std::string TargetSettings() const;
  std::string OpusSettings() const;
  std::string JoinFormat() const;

  const IAudioJoin& join_;
  const JoinRequest& request_;
  const std::vector<SurveyedInput>& inputs_;
};

} // namespace trackfuse::cli
