// Packs a text in memory and unpacks it again with the component Tlzrw1, in
// each of its modes, handing it two memory streams.
//
//   pack_in_memory [FILE]     packs FILE, or a sample text, and checks the result
#include "component/LZRW1.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

class TMemoryPacker {
public:
    zarvo::TMemoryStream Pack(const std::string& text, zarvo::TCompressMode mode)
    {
        zarvo::TMemoryStream in;
        zarvo::TMemoryStream out;
        in.Write(text.data(), static_cast<std::int32_t>(text.size()));
        in.SetPosition(0); // the header records the whole stream, so pack it all
        FComponent.SetCompressMode(mode);
        Run(in, out, [this] { FComponent.Compress(); });
        return out;
    }

    std::string Unpack(zarvo::TMemoryStream& packed)
    {
        zarvo::TMemoryStream out;
        packed.SetPosition(0);
        Run(packed, out, [this] { FComponent.Decompress(); });
        return std::string(out.Data().begin(), out.Data().end());
    }

private:
    template <class Operation> void Run(zarvo::TStream& in, zarvo::TStream& out, Operation operation)
    {
        FComponent.SetStreams(&in, &out);
        operation();
        FComponent.SetStreams(nullptr, nullptr);
    }

public:
    zarvo::Tlzrw1 FComponent{nullptr};
};

std::string SampleText()
{
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "Line " + std::to_string(i) + ": the quick brown fox jumps over the lazy dog.\r\n";
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    std::string text = SampleText();
    if (argc > 1) {
        std::ifstream f(argv[1], std::ios::binary);
        if (!f) {
            std::fprintf(stderr, "pack_in_memory: cannot read %s\n", argv[1]);
            return 1;
        }
        text.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }

    const std::pair<zarvo::TCompressMode, const char*> modes[] = {
        {zarvo::TCompressMode::Good, "good"}, {zarvo::TCompressMode::Fast, "fast"}, {zarvo::TCompressMode::Auto, "auto"}};
    try {
        for (const auto& [mode, name] : modes) {
            TMemoryPacker packer;
            zarvo::TMemoryStream packed = packer.Pack(text, mode);
            const std::string back = packer.Unpack(packed);
            std::printf("%s: %zu -> %lld bytes, %s\n", name, text.size(), static_cast<long long>(packed.Size()),
                        packer.FComponent.Caption().c_str());
            if (back != text) {
                std::fprintf(stderr, "pack_in_memory: %s: the unpacked text differs\n", name);
                return 1;
            }
        }
    } catch (const zarvo::Exception& e) {
        // Every failure of the library is an exception with one message.
        std::fprintf(stderr, "pack_in_memory: %s\n", e.Message().c_str());
        return 1;
    }
    return 0;
}
