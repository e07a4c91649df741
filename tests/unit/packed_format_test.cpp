// The header reader and the output-name rule that the tool and the window share.
#include "component/PackedFormat.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zarvo;

namespace {

// One header input with the status it must give and, when accepted, the size it holds.
struct HeaderCase {
    std::vector<std::uint8_t> bytes;
    THeaderStatus status;
    std::int32_t size;
};

TEST(PackedFormat, ParsesAndRejectsHeaders)
{
    // A header is four magic bytes and a little-endian signed 32-bit size: 10 27 00 00 is 10000, a
    // top byte of 0x80 is negative, bytes after the eighth are ignored, and seven bytes are too
    // short.
    const HeaderCase cases[] = {
        {{'W', 'R', 'Z', 'L', 0x10, 0x27, 0, 0}, THeaderStatus::Ok, 10000},
        {{'!', 'H', 'Z', 'L', 0xFF, 0xFF, 0xFF, 0x7F, 1, 2}, THeaderStatus::Ok, 0x7FFFFFFF},
        {{'!', 'H', 'Z', 'L', 0, 0, 0}, THeaderStatus::TooShort, 0},
        {{}, THeaderStatus::TooShort, 0},
        {{'!', 'H', 'Z', 'X', 0, 0, 0, 0}, THeaderStatus::BadMagic, 0},
        {{'W', 'R', 'Z', 'L', 0, 0, 0, 0x80}, THeaderStatus::NegativeSize, 0},
    };
    for (const auto& c : cases) {
        TPackedHeader h;
        EXPECT_EQ(ParsePackedHeader(c.bytes, h), c.status);
        if (c.status == THeaderStatus::Ok) {
            EXPECT_EQ(h.Size, c.size);
            // The magic WRZL gives Fast mode, and !HZL gives Good.
            EXPECT_EQ(h.Mode, c.bytes[0] == 'W' ? TCompressMode::Fast : TCompressMode::Good);
            EXPECT_EQ(ReadPackedHeader(c.bytes).Size, c.size);
        } else {
            // ReadPackedHeader throws EPackedHeader carrying the status and one fixed message for
            // every failure shown.
            try {
                ReadPackedHeader(c.bytes);
                ADD_FAILURE() << "no exception";
            } catch (const EPackedHeader& e) {
                EXPECT_EQ(e.Status(), c.status);
                EXPECT_EQ(e.Message(), "Lzrw1 decompression : input stream contains no valid header !");
            }
        }
    }
    EXPECT_STREQ(CodecName(MagicLzrw), "LZRW1/KH");
    EXPECT_STREQ(CodecName(TCompressMode::Good), "LZH");
}

TEST(PackedFormat, OutputNamesRoundTrip)
{
    const struct {
        const char* input;
        const char* packed;
        const char* unpacked;
    } cases[] = {
        {"notes.txt", "notes.ZarvoPak", "notes.txt"},
        {"notes.md", "notes.md.ZarvoPak", "notes.md"},
        {"dir.v2/archive.tar", "dir.v2/archive.tar.ZarvoPak", "dir.v2/archive.tar"},
        {"NOTES.TXT", "NOTES.TXT.ZarvoPak", "NOTES.TXT"},
        {"README", "README.ZarvoPak", "README.txt"},
        {".profile", ".profile.ZarvoPak", ".profile.txt"},
        {"dir.d/file", "dir.d/file.ZarvoPak", "dir.d/file.txt"},
    };
    // Packing replaces a lowercase .txt with the suffix (NOTES.TXT keeps its own) and otherwise
    // appends it; unpacking strips the suffix and adds .txt when the last remaining component has
    // no extension.
    for (const auto& c : cases) {
        EXPECT_EQ(PackedFileName(c.input), c.packed) << c.input;
        EXPECT_EQ(UnpackedFileName(c.packed), c.unpacked) << c.packed;
    }
    // Unpacking recognises the suffix whatever its case.
    EXPECT_EQ(UnpackedFileName("a.ZARVOPAK"), "a.txt");
    // A name without the suffix keeps all of it and gains .txt.
    EXPECT_EQ(UnpackedFileName("a.bin"), "a.bin.txt");
    // A suffix with nothing before it in its component is not stripped.
    EXPECT_EQ(UnpackedFileName("dir/.ZarvoPak"), "dir/.ZarvoPak.txt");
}

} // namespace
