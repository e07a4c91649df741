// A small measuring driver, not the command-line tool: packs or unpacks one
// file through the component at a given mode and level, so whole-process
// timings of each level can stand beside those of gzip, zstd, lz4 and xz.
//
//   zarvopak_level pack fast|good|auto LEVEL INPUT OUTPUT [THREADS]
//   zarvopak_level unpack INPUT OUTPUT
#include "component/LZRW1.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

int main(int argc, char** argv)
{
    using namespace zarvo;
    const bool pack = argc >= 6 && std::strcmp(argv[1], "pack") == 0;
    const bool unpack = argc == 4 && std::strcmp(argv[1], "unpack") == 0;
    if (!pack && !unpack) {
        std::fprintf(stderr, "usage: %s pack fast|good|auto LEVEL INPUT OUTPUT [THREADS]\n"
                             "       %s unpack INPUT OUTPUT\n",
                     argv[0], argv[0]);
        return 2;
    }
    try {
        Tlzrw1 component(nullptr);
        if (pack) {
            const char* mode = argv[2];
            component.SetCompressMode(std::strcmp(mode, "fast") == 0   ? TCompressMode::Fast
                                      : std::strcmp(mode, "auto") == 0 ? TCompressMode::Auto
                                                                       : TCompressMode::Good);
            component.SetLevel(std::atoi(argv[3]));
            component.SetInputFile(argv[4]);
            component.SetOutputFile(argv[5]);
            if (argc > 6)
                component.SetThreads(std::atoi(argv[6]));
            component.Compress();
        } else {
            component.SetInputFile(argv[2]);
            component.SetOutputFile(argv[3]);
            component.Decompress();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
