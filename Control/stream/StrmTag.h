#pragma once

#include <string>

namespace trackfuse {

// One tag a source carries. Outside users only read it.
class StrmTag {
public:
  const std::string& TagName() const { return sTagName_; }
  const std::string& TagValue() const { return sTagValue_; }

  void SetTag(std::string sName, std::string sValue) {
    sTagName_ = std::move(sName);
    sTagValue_ = std::move(sValue);
  }

private:
  std::string sTagName_;
  std::string sTagValue_;
};

} // namespace trackfuse
