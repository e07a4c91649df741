// Packs a text in memory and unpacks it again, one call each.
//
//   pack_in_memory [FILE [PACKED]]   packs FILE (or a sample text), checks that
//                                    it unpacks to the same bytes, and writes
//                                    the packed bytes to PACKED if named
//
// Build against an installed library with either of
//   g++ -std=c++20 pack_in_memory.cpp $(pkg-config --cflags --libs zarvopak)
//   find_package(ZarvoPak) and target_link_libraries(... ZarvoPak::core)
#include <zarvopak/zarvopak.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::string text;
    if (argc > 1) {
        std::ifstream f(argv[1], std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    } else {
        for (int i = 0; i < 2000; ++i)
            text += "Line " + std::to_string(i) + ": the quick brown fox jumps over the lazy dog.\r\n";
    }
    const std::vector<std::uint8_t> data(text.begin(), text.end());

    try {
        const std::vector<std::uint8_t> packed = zarvo::Pack(text); // LZH, as `zarvopak pack` writes
        const std::vector<std::uint8_t> back = zarvo::Unpack(packed);
        std::printf("%zu -> %zu bytes, %s\n", data.size(), packed.size(), packed[0] == 'W' ? "LZRW1/KH" : "LZH");
        if (back != data) {
            std::fprintf(stderr, "pack_in_memory: the unpacked bytes differ\n");
            return 1;
        }
        if (argc > 2)
            std::ofstream(argv[2], std::ios::binary).write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(packed.size()));
    } catch (const zarvo::Exception& e) {
        // Every failure of the library is an exception with one message.
        std::fprintf(stderr, "pack_in_memory: %s\n", e.Message().c_str());
        return 1;
    }
    return 0;
}
