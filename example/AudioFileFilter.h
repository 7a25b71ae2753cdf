#pragma once
// The file types "Add files" offers, as the open dialog's filter.

#include <QString>

namespace trackfuse::example {

// The filter list in Qt's syntax: "Description (*.a *.b)" joined by ";;".
QString AudioFileFilter();

} // namespace trackfuse::example
