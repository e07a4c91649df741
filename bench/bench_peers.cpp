// The LZRW1/KH kernels beside the peers' in the same process, on the same
// data, so a ratio holds without process start-up and I/O: liblz4
// (LZ4_compress_default, LZ4_decompress_safe), zlib level 6 and inflate,
// libzstd level 1. Each runs on the input cut into independent 32 KB blocks
// (as our Fast stream is) and on the whole file in one call; our whole file
// is the same run of blocks, so it has only the block rows. Peers whose
// library was not found at configure time are left out.
//
//   zarvopak_bench --benchmark_filter='^(Pack|Unpack)/' --input=FILE
//
// Bytes/s count raw bytes both ways; ratio_% is packed size / raw size.
#include "BenchInput.h"
#include "lzrw1kh/LZRW1KH.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef ZP_HAVE_LZ4
#include <lz4.h>
#endif
#ifdef ZP_HAVE_ZLIB
#include <zlib.h>
#endif
#ifdef ZP_HAVE_ZSTD
#include <zstd.h>
#endif

namespace {

using zarvo::bench::Bytes;
constexpr std::size_t kBlock = zarvo::TLZR::MaxBlock;

// One codec: Pack writes at most Bound(n) bytes and returns the packed size;
// Unpack is given the raw size and returns the bytes produced.
struct Codec {
    const char* name;
    std::size_t (*Bound)(std::size_t n);
    std::size_t (*Pack)(const std::uint8_t* src, std::size_t n, std::uint8_t* dst, std::size_t room);
    std::size_t (*Unpack)(const std::uint8_t* src, std::size_t n, std::uint8_t* dst, std::size_t raw);
    bool blocksOnly; // our codec works on blocks of at most 32 KB
};

// Ours keeps one codec object: its hash table is scratch space.
zarvo::TLZR& Lzr()
{
    static zarvo::TLZR lzr;
    return lzr;
}

// The source of a block must be readable two bytes past its end; the
// caller's buffers always are (see PadForOurs).
const Codec kCodecs[] = {
    {"lzrw1kh", [](std::size_t n) { return n + 6; },
     [](const std::uint8_t* src, std::size_t n, std::uint8_t* dst, std::size_t) -> std::size_t {
         return Lzr().CompressBlock(src, dst, static_cast<std::uint16_t>(n));
     },
     [](const std::uint8_t* src, std::size_t n, std::uint8_t* dst, std::size_t) -> std::size_t {
         return zarvo::TLZR::DecompressBlock(src, dst, static_cast<std::uint16_t>(n));
     },
     true},
#ifdef ZP_HAVE_LZ4
    {"lz4", [](std::size_t n) { return std::size_t(LZ4_compressBound(int(n))); },
     [](const std::uint8_t* src, std::size_t n, std::uint8_t* dst, std::size_t room) -> std::size_t {
         return std::size_t(LZ4_compress_default(reinterpret_cast<const char*>(src), reinterpret_cast<char*>(dst),
                                                 int(n), int(room)));
     },
     [](const std::uint8_t* src, std::size_t n, std::uint8_t* dst, std::size_t raw) -> std::size_t {
         return std::size_t(
             LZ4_decompress_safe(reinterpret_cast<const char*>(src), reinterpret_cast<char*>(dst), int(n), int(raw)));
     },
     false},
#endif
#ifdef ZP_HAVE_ZLIB
    {"zlib6", [](std::size_t n) { return std::size_t(compressBound(uLong(n))); },
     [](const std::uint8_t* src, std::size_t n, std::uint8_t* dst, std::size_t room) -> std::size_t {
         uLongf len = uLongf(room);
         return compress2(dst, &len, src, uLong(n), 6) == Z_OK ? std::size_t(len) : 0;
     },
     [](const std::uint8_t* src, std::size_t n, std::uint8_t* dst, std::size_t raw) -> std::size_t {
         uLongf len = uLongf(raw);
         return uncompress(dst, &len, src, uLong(n)) == Z_OK ? std::size_t(len) : 0;
     },
     false},
#endif
#ifdef ZP_HAVE_ZSTD
    {"zstd1", [](std::size_t n) { return ZSTD_compressBound(n); },
     [](const std::uint8_t* src, std::size_t n, std::uint8_t* dst, std::size_t room) -> std::size_t {
         static ZSTD_CCtx* cctx = ZSTD_createCCtx();
         const std::size_t r = ZSTD_compressCCtx(cctx, dst, room, src, n, 1);
         return ZSTD_isError(r) ? 0 : r;
     },
     [](const std::uint8_t* src, std::size_t n, std::uint8_t* dst, std::size_t raw) -> std::size_t {
         static ZSTD_DCtx* dctx = ZSTD_createDCtx();
         const std::size_t r = ZSTD_decompressDCtx(dctx, dst, raw, src, n);
         return ZSTD_isError(r) ? 0 : r;
     },
     false},
#endif
};

// The input in pieces of at most Piece bytes, each packed once, with what it
// takes to time both directions.
struct Prepared {
    std::vector<std::size_t> rawAt;    // start of every piece in the input, plus the end
    std::vector<std::size_t> packedAt; // the same in `packed`
    Bytes padded;                      // the input and two spare bytes
    Bytes packed;
    std::size_t room = 0; // for one packed piece
};

Prepared Prepare(const Codec& codec, std::size_t piece)
{
    const Bytes& raw = zarvo::bench::Input();
    Prepared p;
    p.padded = raw;
    p.padded.resize(raw.size() + 2);
    p.room = codec.Bound(std::min(piece, raw.size()));
    Bytes out(p.room), back(std::min(piece, raw.size()) + 32);
    for (std::size_t at = 0; at < raw.size(); at += piece) {
        const std::size_t n = std::min(piece, raw.size() - at);
        const std::size_t len = codec.Pack(p.padded.data() + at, n, out.data(), out.size());
        if (len == 0 || codec.Unpack(out.data(), len, back.data(), n) != n ||
            !std::equal(back.begin(), back.begin() + std::ptrdiff_t(n), raw.begin() + std::ptrdiff_t(at)))
            throw std::runtime_error(std::string(codec.name) + " does not round-trip");
        p.rawAt.push_back(at);
        p.packedAt.push_back(p.packed.size());
        p.packed.insert(p.packed.end(), out.begin(), out.begin() + std::ptrdiff_t(len));
    }
    p.rawAt.push_back(raw.size());
    p.packedAt.push_back(p.packed.size());
    return p;
}

void Report(benchmark::State& state, const Prepared& p)
{
    const std::size_t raw = p.rawAt.back();
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(raw));
    state.counters["ratio_%"] = 100.0 * double(p.packed.size()) / double(raw);
}

void PackPieces(benchmark::State& state, const Codec* codec, std::size_t piece)
{
    Prepared p;
    try {
        p = Prepare(*codec, piece);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    Bytes out(p.room);
    for (auto _ : state) {
        for (std::size_t i = 0; i + 1 < p.rawAt.size(); ++i) {
            benchmark::DoNotOptimize(
                codec->Pack(p.padded.data() + p.rawAt[i], p.rawAt[i + 1] - p.rawAt[i], out.data(), out.size()));
            benchmark::ClobberMemory();
        }
    }
    Report(state, p);
}

void UnpackPieces(benchmark::State& state, const Codec* codec, std::size_t piece)
{
    Prepared p;
    try {
        p = Prepare(*codec, piece);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    // Room for every piece, and the slack a fast decoder may use.
    Bytes out(std::min(piece, p.rawAt.back()) + 32);
    for (auto _ : state) {
        for (std::size_t i = 0; i + 1 < p.rawAt.size(); ++i) {
            benchmark::DoNotOptimize(codec->Unpack(p.packed.data() + p.packedAt[i], p.packedAt[i + 1] - p.packedAt[i],
                                                   out.data(), p.rawAt[i + 1] - p.rawAt[i]));
            benchmark::ClobberMemory();
        }
    }
    Report(state, p);
}

[[maybe_unused]] const bool registered = [] {
    for (const Codec& c : kCodecs) {
        for (const bool whole : {false, true}) {
            if (whole && c.blocksOnly)
                continue;
            const std::size_t piece = whole ? SIZE_MAX / 2 : kBlock;
            const std::string where = whole ? "file/" : "block/";
            benchmark::RegisterBenchmark(("Pack/" + where + c.name).c_str(), PackPieces, &c, piece)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("Unpack/" + where + c.name).c_str(), UnpackPieces, &c, piece)
                ->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}();

} // namespace
