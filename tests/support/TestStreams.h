// Streams and helpers shared by the component tests.
#pragma once

#include "component/LZRW1.h"
#include "component/Trailer.h"
#include "platform/Streams.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace zarvo::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The message of the exception that `f` raises, or "(no exception)".
template <class F> std::string MessageOf(F&& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "(no exception)";
}

inline Bytes RandomBytes(std::size_t n, std::uint32_t seed, int alphabet = 256)
{
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> dist(0, alphabet - 1);
    Bytes out(n);
    for (auto& b : out)
        b = static_cast<std::uint8_t>(dist(gen));
    return out;
}

// Text-like data that compresses: words drawn from a small vocabulary.
inline Bytes TextBytes(std::size_t n, std::uint32_t seed)
{
    static const char* const words[] = {"the ", "packer ", "of ", "text ", "files ", "and ", "a ",
                                        "window ", "with ", "two ", "codecs\r\n", "fast ", "good "};
    std::mt19937 gen(seed);
    Bytes out;
    while (out.size() < n) {
        const char* w = words[gen() % (sizeof words / sizeof *words)];
        out.insert(out.end(), w, w + std::char_traits<char>::length(w));
    }
    out.resize(n);
    return out;
}

// `plain` with the checksum trailer of `data` behind it.
inline Bytes WithTrailer(Bytes plain, const Bytes& data)
{
    std::uint8_t trailer[TrailerSize];
    PutTrailer(trailer, ContentHash(data));
    plain.insert(plain.end(), trailer, trailer + TrailerSize);
    return plain;
}

// A memory stream that records every transfer and can be told to fail.
class RecordingStream : public TMemoryStream {
public:
    std::int32_t Read(void* buffer, std::int32_t count) override
    {
        if (failReads)
            return -1;
        const std::int32_t n = TMemoryStream::Read(buffer, count);
        reads.push_back(n);
        return n;
    }
    std::int32_t Write(const void* buffer, std::int32_t count) override
    {
        if (writeBudget >= 0 && count > writeBudget) {
            writeBudget = 0;
            return -1;
        }
        if (writeBudget >= 0)
            writeBudget -= count;
        writes.push_back(count);
        return TMemoryStream::Write(buffer, count);
    }
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override
    {
        if (origin == TSeekOrigin::soBeginning)
            seeks.push_back(offset);
        return TMemoryStream::Seek(offset, origin);
    }

    void Assign(const Bytes& data)
    {
        Clear();
        TMemoryStream::Write(data.data(), static_cast<std::int32_t>(data.size()));
        TMemoryStream::Seek(0, TSeekOrigin::soBeginning);
    }

    std::vector<std::int32_t> reads;
    std::vector<std::int32_t> writes;
    std::vector<std::int64_t> seeks;
    bool failReads = false;
    std::int64_t writeBudget = -1; // bytes that may still be written; -1: no limit
};

// The component with its protected steps and inner state open to the tests
// of those steps; everything else drives a plain Tlzrw1.
class TestComponent : public Tlzrw1 {
public:
    // Threads take part from the second block on, so that small test inputs
    // reach the threaded paths.
    TestComponent() : Tlzrw1(nullptr)
    {
        core::TThreadPolicy policy;
        policy.PackFrom = 0;
        policy.UnpackFrom = 0;
        SetThreadPolicy(policy);
    }

    using Tlzrw1::CheckRead;
    using Tlzrw1::CheckWrite;
    using Tlzrw1::LzhRead;
    using Tlzrw1::LzhWrite;

    // The channel's callbacks as the codec receives them.
    TLzhIOProc ReadProc() { return TLzhIOProc::Bind<TestComponent, &TestComponent::CallRead>(this); }
    TLzhIOProc WriteProc() { return TLzhIOProc::Bind<TestComponent, &TestComponent::CallWrite>(this); }
    void CallRead(void* b, std::uint16_t n, std::uint16_t& d) { LzhRead(b, n, d); }
    void CallWrite(void* b, std::uint16_t n, std::uint16_t& d) { LzhWrite(b, n, d); }
    using Tlzrw1::ShowProgress;

    // Sets up the LZH channel over fresh buffers, as Compress does.
    void OpenChannel()
    {
        FInBuffer = FLzhInBuf = inBuf.data();
        FOutBuffer = FLzhOutBuf = outBuf.data();
        FLzhInFill = 0;
        FLzhInPos = 1;
        FLzhOutPos = 1;
        FBytesIn = 0;
        FBytesOut = 0;
    }
    void CloseChannel() { FInBuffer = FOutBuffer = FLzhInBuf = FLzhOutBuf = nullptr; }

    const TLZH& Lzh() const { return *FLzh; }

private:
    std::vector<std::uint8_t> inBuf = std::vector<std::uint8_t>(IoBufferSize);
    std::vector<std::uint8_t> outBuf = std::vector<std::uint8_t>(IoBufferSize);
};

// Packs or unpacks `input` in stream mode and returns the output bytes.
inline Bytes PackBytes(const Bytes& input, TCompressMode mode)
{
    Tlzrw1 c(nullptr);
    RecordingStream in, out;
    in.Assign(input);
    c.SetStreams(&in, &out);
    c.SetCompressMode(mode);
    c.Compress();
    return out.Data();
}

inline Bytes UnpackBytes(const Bytes& packed)
{
    Tlzrw1 c(nullptr);
    RecordingStream in, out;
    in.Assign(packed);
    c.SetStreams(&in, &out);
    c.Decompress();
    return out.Data();
}

// Every caption a component shows, in order.
class CaptionLog : public IPanelView {
public:
    void CaptionChanged(const std::string& caption) override { captions.push_back(caption); }
    void VisibleChanged(bool) override {}
    void RepaintNow() override {}
    std::vector<std::string> captions;
};

} // namespace zarvo::test
