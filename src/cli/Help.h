// The texts of --help, of a usage error and of --version. The manual page
// doc/zarvopak.1 says the same at more length; keep the two together.
#pragma once

#include <string>

namespace zarvo::cli {

const char* HelpText();
const char* UsageText();
std::string VersionText();

} // namespace zarvo::cli
