#pragma once
// Event receiver that prints every Error event, with the component's detail
// behind it, and counts them; can be muted
// while the host asks the component something whose failure it handles itself.
// Collects the codec catalogue's names for whoever asks for them.

#include <cstdint>
#include <string>
#include <vector>

#include "trackfuse/AudioJoin.h"
#include "trackfuse/Events.h"

namespace trackfuse::cli {

class ReportingEvents : public IAudioJoinEvents {
public:
  void Error(int32_t lErrNum, const std::string& sErrDescription) override;
  void TagCodecs(const std::string& sTagName) override;
  void TagFormats(const std::string& sTagFormat) override;

  // The component whose errors these are; each line then carries what it
  // knows behind the error (the file and the system's reason).
  void ExplainWith(const IAudioJoin* pJoin) { pJoin_ = pJoin; }
  const IAudioJoin* Join() const { return pJoin_; }

  int32_t ErrorCount() const { return nErrors_; }

  // Errors raised while one of these lives are neither printed nor counted.
  class Muted {
  public:
    explicit Muted(ReportingEvents& events) : events_(events) { ++events_.nMuted_; }
    ~Muted() { --events_.nMuted_; }
    Muted(const Muted&) = delete;
    Muted& operator=(const Muted&) = delete;

  private:
    ReportingEvents& events_;
  };

  // The names the catalogue raises while one of these lives; without one
  // they are dropped.
  class CatalogueNames {
  public:
    explicit CatalogueNames(ReportingEvents& events) : events_(events), pOuter_(events.pNames_) {
      events_.pNames_ = this;
    }
    ~CatalogueNames() { events_.pNames_ = pOuter_; }
    CatalogueNames(const CatalogueNames&) = delete;
    CatalogueNames& operator=(const CatalogueNames&) = delete;

    std::vector<std::string> tags;
    std::vector<std::string> formats;

  private:
    ReportingEvents& events_;
    CatalogueNames* pOuter_;
  };

protected:
  // Runs before an error is printed, so a status line can get out of the way.
  virtual void BeforeReport() {}

private:
  const IAudioJoin* pJoin_ = nullptr;
  int32_t nErrors_ = 0;
  int nMuted_ = 0;
  CatalogueNames* pNames_ = nullptr;
};

} // namespace trackfuse::cli
