// How much text the window takes on. Showing a text costs a multiple of its
// size (the lines as read, the text area's own copy in UTF-16) and a share
// for each line (its record in the list and in the text area), so the window
// refuses texts above MaxShownTextSize before it takes any memory for them:
// it looks at a packed file's header and a text file's length first. Texts of
// more than MaxShownLines lines are refused once read, before they are split
// into lines. The command-line tool streams and has no such limit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <QString>

namespace zarvo {

// Measured with scripts/window-memory.sh (peak memory of the whole window,
// the empty one taking 31 MiB): unpacking 64 MiB of text with lines of 48
// bytes takes 481 MiB, one line of 64 MiB (shown in pieces of
// MaxShownLineLength) 265 to 317 MiB; packing takes about 100 MiB more. The
// shortest lines take about 180 bytes each, so at both limits the window
// stays below 1 GB.
inline constexpr std::int64_t MaxShownTextSize = std::int64_t{64} << 20;
inline constexpr std::int64_t MaxShownLines = 2'000'000;
// Lines longer than this many bytes are shown broken into lines of this
// length, and the text is then read-only: Qt lays a line out whole, and one
// of 64 MiB took gigabytes and minutes; pieces of this size stay quick.
inline constexpr std::int64_t MaxShownLineLength = 16384;

// A packed file of the largest text shown is never longer than this: the
// codecs grow an incompressible text by far less.
inline constexpr std::int64_t MaxShownPackedSize = 2 * MaxShownTextSize;

// Raise Exception with a Polish message that names the size when the file is
// too large for the window, or is no regular file (a device or a pipe has no
// size to check). A file that does not exist or is too short to hold a header
// passes, so that reading it fails with the usual message.
void CheckTextToPack(const std::string& fileName);
void CheckPackedToShow(const std::string& fileName);
// The same for the lines of a text read from `fileName`, counted as the
// string list splits them; `packing` tells which advice the message gives.
void CheckLinesToShow(const std::string& fileName, std::string_view text, bool packing);
// Lines as the string list splits them: CR LF, a lone CR or a lone LF ends
// one, and a last line without an ending counts too.
std::int64_t CountLines(std::string_view text) noexcept;

// Where `text` shows it is no text, or -1: a zero byte, a control character
// that no text holds (any below 32 but tab, line feed, vertical tab, form
// feed, carriage return, backspace, Ctrl+Z and escape), or, in bytes that are
// not valid UTF-8, one of the five bytes Windows-1250 leaves undefined. The
// window packs lines, so any such file would come back changed.
std::int64_t FirstNonTextByte(std::string_view text) noexcept;
// Raises Exception with a Polish message that names the file, the byte and
// "zarvopak pack" when FirstNonTextByte finds one.
void CheckIsText(const std::string& fileName, std::string_view text);

// "2 147 483 648 B (2,0 GiB)"
QString SizeText(std::int64_t bytes);

} // namespace zarvo
