#pragma once
// FFmpeg logs to stderr by default, from any call: the stand-ins built on it
// route its log through LibraryLog before their first call into it.

#include <cstdarg>

extern "C" {
#include <libavutil/log.h>
}

#include "platform/common/LibraryLog.h"

namespace trackfuse {

inline void RouteFfmpegLog() {
  static const bool bRouted = [] {
    av_log_set_callback([](void* pClass, int iLevel, const char* szFormat, va_list args) {
      if (LibraryLogWanted()) av_log_default_callback(pClass, iLevel, szFormat, args);
    });
    return true;
  }();
  (void)bRouted;
}

} // namespace trackfuse
