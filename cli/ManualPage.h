#pragma once
// The trackfuse(1) manual page in man(7) markup, written from the command
// table and each subcommand's option table, so it says what --help says.

#include <span>
#include <string>

#include "Subcommand.h"

namespace trackfuse::cli {

class ManualPage {
public:
  static std::string Render(std::span<const Subcommand> commands);
};

} // namespace trackfuse::cli
