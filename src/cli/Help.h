// The texts of --help, of a usage error and of --version, made from the
// table of OptionTable.h. The manual page doc/zarvopak.1 says the same at
// more length; a test keeps the two together.
#pragma once

#include <string>

namespace zarvo::cli {

std::string HelpText();
std::string UsageText();
std::string VersionText();

} // namespace zarvo::cli
