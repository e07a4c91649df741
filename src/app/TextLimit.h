// How much text the window takes on. Showing a text costs a multiple of its
// size (the lines as read, the text area's own copy in UTF-16 and its line
// records), so the window refuses texts above MaxShownTextSize before it
// takes any memory for them: it looks at a packed file's header and a text
// file's length first. The command-line tool streams and has no such limit.
#pragma once

#include <cstdint>
#include <string>

#include <QString>

namespace zarvo {

// 64 MiB. Showing a text takes about 11 bytes of memory per byte shown at
// most (measured with scripts/window-memory.sh), so the window stays below
// about 750 MB.
inline constexpr std::int64_t MaxShownTextSize = std::int64_t{64} << 20;

// A packed file of the largest text shown is never longer than this: the
// codecs grow an incompressible text by far less.
inline constexpr std::int64_t MaxShownPackedSize = 2 * MaxShownTextSize;

// Raise Exception with a Polish message that names the size when the file is
// too large for the window, or is no regular file (a device or a pipe has no
// size to check). A file that does not exist or is too short to hold a header
// passes, so that reading it fails with the usual message.
void CheckTextToPack(const std::string& fileName);
void CheckPackedToShow(const std::string& fileName);

// "2 147 483 648 B (2,0 GiB)"
QString SizeText(std::int64_t bytes);

} // namespace zarvo
