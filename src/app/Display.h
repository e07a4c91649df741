// How the window turns bytes into text for a person. Files are packed as the
// bytes on disk and never re-encoded; only the view decodes them: text that is
// valid UTF-8 is shown as UTF-8, anything else in Windows-1250 (the Central
// European code page), which gives every byte a visible character, so no text
// vanishes from the view. A zero byte shows as the symbol for NUL.
#pragma once

#include "platform/StringList.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <string_view>

namespace zarvo {

bool IsUtf8(std::string_view bytes) noexcept;

// Decodes one piece of text in the given character set.
QString DecodeUtf8(std::string_view bytes);
QString DecodeWindows1250(std::string_view bytes);

// Decodes bytes whose character set is not known: UTF-8 when they are valid
// UTF-8, Windows-1250 otherwise.
QString DisplayText(std::string_view bytes);

// The character set the window shows a text in. It is decided once for the
// whole list, so one text never mixes two.
enum class TTextEncoding { Utf8, Windows1250 };
TTextEncoding ListEncoding(const TStringList& list);

// The lines of a list as the text area shows them.
QStringList DisplayLines(const TStringList& list);
// The same lines joined by "\n" into one text.
QString ShownText(const TStringList& list, TTextEncoding encoding);
// The same text handed over in pieces of about `pieceSize` UTF-16 units (a
// longer line makes a longer piece), so that the text area can take a large
// text without a whole second copy beside its own. A line of more than
// `longestLine` bytes (when that is above 0) is shown broken into lines of
// at most that many, cut between characters; the result counts the lines so
// broken.
std::int64_t ForEachShownPiece(const TStringList& list, TTextEncoding encoding, qsizetype pieceSize,
                               const std::function<void(const QString& piece)>& take, qsizetype longestLine = 0);

// Text as shown turned back into bytes in the character set it was shown in;
// the symbol for NUL becomes a zero byte again. Raises Exception naming the
// character and its line when Windows-1250 has no byte for a character.
std::string EncodeShown(const QString& text, TTextEncoding encoding);

// A number as Polish writes it: "1234", "12 345" (with a no-break space).
QString GroupedNumber(long long count);
// A count, grouped so, with the Polish plural form of its
// noun: `one` for 1, `few` for 2-4, 22-24, ... (not 12-14), `many` for the rest.
QString PluralText(long long count, const char* one, const char* few, const char* many);
// Polish plural of "wiersz" for a count, e.g. "1 wiersz", "3 wiersze", "5 wierszy".
QString LinesText(long long count);
// A byte count with a thin grouping, e.g. "12 345 B".
QString BytesText(long long count);

} // namespace zarvo
