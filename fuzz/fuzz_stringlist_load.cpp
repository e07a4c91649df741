// Arbitrary bytes loaded as lines: every byte but the line ends survives, in
// order, and saving gives back a text that loads to the same lines.
#include "platform/StringList.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    zarvo::TMemoryStream in;
    in.Write(data, static_cast<std::int32_t>(size));
    in.Seek(0, zarvo::TSeekOrigin::soBeginning);
    zarvo::TStringList list;
    list.LoadFromStream(in);

    std::string kept;
    for (std::size_t i = 0; i < size; ++i)
        if (data[i] != '\r' && data[i] != '\n')
            kept.push_back(static_cast<char>(data[i]));
    std::string joined;
    for (const std::string& line : list.Lines()) {
        if (line.find_first_of("\r\n") != std::string::npos)
            std::abort();
        joined += line;
    }
    if (joined != kept)
        std::abort();

    zarvo::TMemoryStream saved;
    list.SaveToStream(saved);
    saved.Seek(0, zarvo::TSeekOrigin::soBeginning);
    zarvo::TStringList again;
    again.LoadFromStream(saved);
    if (again.Lines() != list.Lines())
        std::abort();
    return 0;
}
