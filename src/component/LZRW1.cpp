#include "component/LZRW1.h"

#include "component/ParallelFast.h"
#include "core/FastChannel.h"
#include "core/LzhEnd.h"
#include "core/Trailer.h"

#include "lzrw1kh/Lzrw1khLevels.h"
#include "platform/Application.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <vector>

namespace zarvo {

namespace {

using fast::AddCount;
using fast::BlockSize;

using core::AdviseMinSize;
using core::GetLE32;
using core::HeaderSize;
using core::TError;

const char* const BufferError = core::ErrorText(TError::Memory);
const char* const LzhMismatch = core::ErrorText(TError::LzhMismatch);
const char* const LzhTruncated = core::ErrorText(TError::LzhTruncated);
const char* const ChecksumMismatch = core::ErrorText(TError::ChecksumWrong);
const char* const ChecksumCut = core::ErrorText(TError::ChecksumCut);

std::int32_t Ratio(std::int32_t part, std::int32_t whole)
{
    // An empty input has no meaningful ratio; show 0 rather than divide by it.
    if (whole == 0)
        return 0;
    return static_cast<std::int32_t>(static_cast<std::int64_t>(part) * 100 / whole);
}

std::uint8_t* TakeBuffer()
{
    // Zeroed, so the bytes behind a short block are always the same.
    return new (std::nothrow) std::uint8_t[IoBufferSize]();
}

} // namespace

// Everything one operation takes, given back however it ends: the two
// buffers, the open files, and in file mode the unfinished output file.
class Tlzrw1::Operation {
public:
    Operation(Tlzrw1& owner, const char* bufferError) : c(owner)
    {
        c.FInBuffer = TakeBuffer();
        c.FOutBuffer = TakeBuffer();
        if (!c.FInBuffer || !c.FOutBuffer) {
            ReleaseBuffers();
            throw ELzrw1Exception(bufferError);
        }
        c.FLzhInBuf = c.FInBuffer;
        c.FLzhOutBuf = c.FOutBuffer;
        c.FInHandle = 0;
        c.FOutHandle = 0;
        c.FOutTempName.clear();
        c.FPending.clear();
        c.FPendingPos = 0;
        c.FRawIn = 0;
        c.FLastRaw.Clear();
        c.FHashInput = c.FHashOutput = false;
        c.FContentHash->Reset();
    }

    ~Operation()
    {
        if (c.FOutHandle > 0) {
            FileClose(c.FOutHandle);
            c.FOutHandle = 0;
            if (!c.FOutTempName.empty())
                DeleteFile(c.FOutTempName);
        }
        c.FOutTempName.clear();
        if (c.FInHandle > 0) {
            FileClose(c.FInHandle);
            c.FInHandle = 0;
        }
        c.FHashInput = c.FHashOutput = false;
        std::vector<std::uint8_t>().swap(c.FPending);
        c.FPendingPos = 0;
        ReleaseBuffers();
    }

    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    void Open()
    {
        if (c.FUseStream) {
            if (!c.FInStream || c.FInStream->Seek(0, TSeekOrigin::soCurrent) < 0)
                throw ELzrw1Exception("Lzrw1 (de)compression : Failed to initialize input stream !");
            if (!c.FOutStream || c.FOutStream->Seek(0, TSeekOrigin::soCurrent) < 0)
                throw ELzrw1Exception("Lzrw1 (de)compression : Failed to initialize output stream !");
            return;
        }
        c.FInHandle = FileOpen(c.FInputFile);
        if (c.FInHandle < 0) {
            c.FInHandle = 0;
            throw ELzrw1Exception("Lzrw1 (de)compression : Failed to open input file : " + c.FInputFile);
        }
        // The output is written beside its final name and renamed into place
        // on success, so a failure never destroys an older file of that name.
        c.FOutHandle = FileCreateBeside(c.FOutputFile, c.FOutTempName, c.FExistingOutput);
        if (c.FOutHandle < 0) {
            c.FOutHandle = 0;
            throw ELzrw1Exception("Lzrw1 (de)compression : Failed to open output file : " + c.FOutputFile);
        }
    }

    // Closes both files; in file mode the output takes the input's
    // permission bits, times and owner, and then its final name.
    void Close()
    {
        int mode = -1;
        if (c.FOutHandle > 0 && !c.FOutTempName.empty())
            mode = FileTakeMetadata(c.FOutHandle, c.FInHandle);
        if (c.FInHandle > 0) {
            FileClose(c.FInHandle);
            c.FInHandle = 0;
        }
        if (c.FOutHandle > 0) {
            const THandle out = c.FOutHandle;
            c.FOutHandle = 0;
            const std::string temp = std::move(c.FOutTempName);
            c.FOutTempName.clear();
            if (!FileCommit(out, temp, c.FOutputFile, c.FExistingOutput, mode))
                throw ELzrw1Exception("Lzrw1 : Error writing to output file : " + c.FOutputFile);
        }
    }

private:
    void ReleaseBuffers()
    {
        delete[] c.FInBuffer;
        delete[] c.FOutBuffer;
        c.FInBuffer = c.FOutBuffer = nullptr;
        c.FLzhInBuf = c.FLzhOutBuf = nullptr;
    }

    Tlzrw1& c;
};

// The LZH codec's byte source over the component's input buffer. Bytes come
// straight from the buffer; only a refill goes through LzhRead, so the
// channel behaves exactly as the callback does, without a call per byte.
class Tlzrw1::LzhSource {
public:
    explicit LzhSource(Tlzrw1& owner) : c(owner) { Reload(); }

    bool Get(std::uint8_t& b)
    {
        if (p < end) [[likely]] {
            b = *p++;
            return true;
        }
        return Refill(b);
    }

    // Up to n bytes, fewer only at the end: what the buffer holds is copied
    // at once, and each refill takes its first byte through LzhRead as Get
    // does.
    std::size_t Take(std::uint8_t* to, std::size_t n)
    {
        std::size_t k = 0;
        for (;;) {
            const std::size_t here = std::min(n - k, static_cast<std::size_t>(std::max<std::ptrdiff_t>(end - p, 0)));
            if (here != 0) std::memcpy(to + k, p, here);
            p += here;
            k += here;
            if (k == n || !Refill(to[k])) return k;
            ++k;
        }
    }

    // The bytes the buffer still holds, lent to the decoder, and the taking
    // of some of them.
    std::span<const std::uint8_t> Buffered() const
    {
        return {p, static_cast<std::size_t>(std::max<std::ptrdiff_t>(end - p, 0))};
    }
    void Skip(std::size_t n) { p += n; }

    // Writes the reader's position back into the component.
    void Sync() { c.FLzhInPos = static_cast<std::uint16_t>(p - c.FLzhInBuf + 1); }

    // Bytes asked for after the input had ended (the bit reader takes zeros).
    int Missed() const noexcept { return missed; }

private:
    void Reload()
    {
        p = c.FLzhInBuf + (c.FLzhInPos - 1);
        end = c.FLzhInBuf + std::max(c.FLzhInFill, 0);
    }

    bool Refill(std::uint8_t& b)
    {
        Sync();
        std::uint16_t done = 0;
        c.LzhRead(&b, 1, done);
        Reload();
        if (done != 1)
            ++missed;
        return done == 1;
    }

    Tlzrw1& c;
    const std::uint8_t* p = nullptr;
    const std::uint8_t* end = nullptr;
    int missed = 0;
};

// The LZH codec's byte sink over the component's output buffer; a full
// buffer goes out through LzhWrite. With a limit it refuses to produce more
// than that many bytes in all.
class Tlzrw1::LzhSink {
public:
    LzhSink(Tlzrw1& owner, std::int64_t limit) : c(owner), limit(limit) { Reload(); }

    void Put(std::uint8_t b)
    {
        if (p < end) [[likely]] {
            *p++ = b;
            return;
        }
        Flush(b);
    }

    // Many bytes, as the same Puts would place them: copied while they fit,
    // and the byte that finds the buffer full goes through Flush.
    void Write(const std::uint8_t* b, std::size_t n)
    {
        while (n != 0) {
            const std::size_t here = std::min(n, static_cast<std::size_t>(std::max<std::ptrdiff_t>(end - p, 0)));
            if (here != 0) std::memcpy(p, b, here);
            p += here;
            b += here;
            n -= here;
            if (n == 0) return;
            Flush(*b++);
            --n;
        }
    }

    void Sync() { c.FLzhOutPos = static_cast<std::uint16_t>(p - c.FLzhOutBuf + 1); }

private:
    std::int64_t Produced() const { return static_cast<std::int64_t>(c.FBytesOut) + (c.FLzhOutPos - 1); }

    void Reload()
    {
        p = c.FLzhOutBuf + (c.FLzhOutPos - 1);
        const std::int64_t room = std::min<std::int64_t>(BlockSize - (c.FLzhOutPos - 1), limit - Produced());
        end = p + std::max<std::int64_t>(room, 0);
    }

    void Flush(std::uint8_t b)
    {
        Sync();
        if (Produced() >= limit) {
            // A sound stream never decodes past its size: stop at once.
            c.LzhWriteOut();
            throw ELzrw1Exception(LzhMismatch);
        }
        std::uint16_t done = 0;
        c.LzhWrite(&b, 1, done);
        Reload();
    }

    Tlzrw1& c;
    std::int64_t limit;
    std::uint8_t* p = nullptr;
    std::uint8_t* end = nullptr;
};

Tlzrw1::Tlzrw1(TComponent* AOwner) : TCustomPanel(AOwner)
{
    FCompressMode = TCompressMode::Good;
    FUseStream = false;
    FThreshold = 40;
    FContentHash = std::make_unique<TContentHash>();
    FLzh = new TLZH;
    try {
        FLzr = new TLZR;
    } catch (...) {
        delete FLzh;
        FLzh = nullptr;
        throw;
    }
}

Tlzrw1::~Tlzrw1()
{
    delete FLzh;
    delete FLzr;
}

void Tlzrw1::SetLevel(std::int32_t value) noexcept
{
    FLevel = std::clamp(value, std::int32_t{LzrwMinLevel}, std::int32_t{LzrwMaxLevel});
}

void Tlzrw1::Loaded()
{
    TCustomPanel::Loaded();
    if (ComponentState() & csDesigning)
        SetCaption("LZRW1/KH Compressor / Decompressor");
    else
        SetCaption("");
}

void Tlzrw1::CheckWrite(std::int32_t returned, std::int32_t asked)
{
    if (returned == asked) {
        Application.ProcessMessages();
        return;
    }
    if (FUseStream)
        throw ELzrw1Exception("Lzrw1 : Error writing to output stream !");
    throw ELzrw1Exception("Lzrw1 : Error writing to output file : " + FOutputFile);
}

void Tlzrw1::CheckRead(std::int32_t returned, std::int32_t asked)
{
    if (returned == asked) {
        Application.ProcessMessages();
        return;
    }
    if (FUseStream)
        throw ELzrw1Exception("Lzrw1 : Error reading from input stream !");
    throw ELzrw1Exception("Lzrw1 : Error reading from input file : " + FInputFile);
}

void Tlzrw1::SetStreams(TStream* input, TStream* output) noexcept
{
    FInStream = input;
    FOutStream = output;
    FUseStream = true;
}

void Tlzrw1::ShowProgress(const std::string& text)
{
    if (Visible()) {
        SetCaption(text);
        Update();
    }
    if (FOnProgress)
        FOnProgress(text);
}

void Tlzrw1::ShowCounts(const char* tag)
{
    // The text is composed only when it will be shown.
    if (!Reporting())
        return;
    ShowProgress(std::string(tag) + " Bytes in : " + std::to_string(FBytesIn) +
                 " Bytes out : " + std::to_string(FBytesOut));
}

std::int64_t Tlzrw1::InputLength()
{
    // Whatever fails here, the caller reports in its own words.
    try {
        if (FUseStream)
            return FInStream ? FInStream->Size() : -1;
        return FileLength(FInputFile);
    } catch (...) {
        return -1;
    }
}

std::int32_t Tlzrw1::ReadInput(void* buffer, std::int32_t count)
{
    auto* to = static_cast<std::uint8_t*>(buffer);
    std::int32_t served = 0;
    if (FPendingPos < FPending.size()) [[unlikely]] {
        served = static_cast<std::int32_t>(std::min<std::size_t>(FPending.size() - FPendingPos, std::max(count, 0)));
        std::memcpy(to, FPending.data() + FPendingPos, static_cast<std::size_t>(served));
        FPendingPos += static_cast<std::size_t>(served);
        if (served == count)
            return served;
    }
    const std::int32_t n = FUseStream ? FInStream->Read(to + served, count - served)
                                      : FileRead(FInHandle, to + served, count - served);
    if (n < 0)
        return n;
    FRawIn += n;
    FLastRaw.Keep(to + served, static_cast<std::size_t>(n));
    if (FHashInput)
        FContentHash->Update(to + served, static_cast<std::size_t>(n));
    return served + n;
}

std::int32_t Tlzrw1::WriteOutput(const void* buffer, std::int32_t count)
{
    if (FHashOutput && count > 0)
        FContentHash->Update(buffer, static_cast<std::size_t>(count));
    if (FUseStream)
        return FOutStream->Write(buffer, count);
    return FileWrite(FOutHandle, buffer, count);
}

std::int32_t Tlzrw1::ReadUpTo(std::uint8_t* buffer, std::int32_t count)
{
    std::int32_t got = 0;
    while (got < count) {
        const std::int32_t n = ReadInput(buffer + got, count - got);
        if (n < 0)
            return n;
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

void Tlzrw1::Unread(const std::uint8_t* bytes, std::size_t count)
{
    if (count == 0)
        return;
    FPending.erase(FPending.begin(), FPending.begin() + static_cast<std::ptrdiff_t>(FPendingPos));
    FPending.insert(FPending.begin(), bytes, bytes + count);
    FPendingPos = 0;
}

std::int32_t Tlzrw1::Compress()
{
    const TCompressMode mode = FCompressMode == TCompressMode::Auto ? Advise() : FCompressMode;

    Operation op(*this, BufferError);
    FMagicOut = core::MagicOf(mode);

    // The size goes into the header; the format records sizes below 2^31.
    const std::int64_t size = InputLength();
    if (size < 0) {
        if (FUseStream)
            throw ELzrw1Exception("Lzrw1 compression : Failed to obtain the size of the input stream !");
        throw ELzrw1Exception("Lzrw1 compression : Failed to obtain the size of : " + FInputFile);
    }
    if (size > INT32_MAX) {
        if (FUseStream)
            throw ELzrw1Exception("Lzrw1 compression : the input stream is too large (2 GB or more) !");
        throw ELzrw1Exception("Lzrw1 compression : the file is too large (2 GB or more) : " + FInputFile);
    }
    FInputSize = static_cast<std::int32_t>(size);

    op.Open();
    FHashInput = FWriteChecksum;

    // Magic and size leave in one write.
    std::uint8_t header[HeaderSize];
    core::PutHeader(header, mode, static_cast<std::uint32_t>(FInputSize));
    FBytesIn = 0;
    constexpr auto headerSize = static_cast<std::int32_t>(HeaderSize);
    FIoResult = WriteOutput(header, headerSize);
    CheckWrite(FIoResult, headerSize);
    FBytesOut = headerSize;

    if (mode == TCompressMode::Fast)
        LzrwCompress();
    else
        LzhCompress();
    FHashInput = false;
    if (FWriteChecksum) {
        std::uint8_t trailer[TrailerSize];
        PutTrailer(trailer, FContentHash->Digest());
        FIoResult = WriteOutput(trailer, static_cast<std::int32_t>(TrailerSize));
        CheckWrite(FIoResult, static_cast<std::int32_t>(TrailerSize));
        FBytesOut += FIoResult;
    }
    // A file that changed its length while it was read would give a packed
    // file whose header does not match its payload.
    if (!FUseStream && FBytesIn != FInputSize)
        throw ELzrw1Exception("Lzrw1 : Error reading from input file : " + FInputFile);

    op.Close();

    if (Reporting()) {
        const std::string ratio = std::to_string(Ratio(FBytesOut, FBytesIn)) + "%";
        if (FUseStream)
            ShowProgress("Lzrw1 : inputstream successfully compressed at " + ratio);
        else
            ShowProgress(FInputFile + " : Lzrw1 : successfully compressed at " + ratio);
    }
    return FBytesOut;
}

std::int32_t Tlzrw1::Decompress()
{
    Operation op(*this, BufferError);
    op.Open();

    std::uint8_t field[4];
    FIoResult = ReadInput(field, 4);
    CheckRead(FIoResult, 4);
    FMagicIn = GetLE32(field);
    if (!core::IsMagic(FMagicIn)) {
        if (FUseStream)
            throw ELzrw1Exception("Lzrw1 decompression : input stream contains no valid header !");
        throw ELzrw1Exception(FInputFile + " : Lzrw1 decompression : this file has no valid header !");
    }

    FBytesIn = 4;
    FStreamsRead = 0;
    FStreamsVerified = 0;
    std::int64_t produced = 0;
    std::int64_t start = 0; // where the stream at hand begins in the input
    FStreamMagic = FMagicIn;
    for (;;) {
        FOutCount = BlockSize;
        FBytesOut = 0;
        FContentHash->Reset();
        FHashOutput = FVerifyChecksum;
        if (FStreamMagic == MagicLzrw)
            LzrwDecompress();
        else
            LzhDecompress();
        FHashOutput = false;
        produced += FBytesOut;
        ++FStreamsRead;
        if (!ReadStreamEnd(start))
            break;
        start = Consumed() - 4;
        AddCount(FBytesIn, 4);
    }
    if (FJoinStreams) {
        // The LZH channel reads ahead, into the streams that follow: count
        // each byte once.
        FBytesIn = static_cast<std::int32_t>(std::min<std::int64_t>(Consumed(), INT32_MAX));
        FBytesOut = static_cast<std::int32_t>(std::min<std::int64_t>(produced, INT32_MAX));
    }

    if (Reporting()) {
        const std::string ratio = std::to_string(Ratio(FBytesOut, FBytesIn)) + "%";
        // "LZrw1" as it always read: callers match these texts, so the odd
        // spellings of this file stay.
        if (FUseStream)
            ShowProgress("LZrw1 : inputstream successfully decompressed at " + ratio);
        else
            ShowProgress(FInputFile + " : Lzrw1 : successfully decompressed at " + ratio);
    }

    op.Close();
    return FBytesOut;
}

void Tlzrw1::ThrowDamaged(const std::string& text)
{
    // Named as the header's message is: the file in file mode.
    if (FUseStream)
        throw ELzrw1Exception(text);
    throw ELzrw1Exception(FInputFile + " : " + text);
}

std::int32_t Tlzrw1::ReadTail(std::uint8_t* buffer, std::int32_t count)
{
    const std::int32_t got = ReadUpTo(buffer, count);
    if (got < 0)
        CheckRead(got, count);
    return got;
}

bool Tlzrw1::ReadStreamEnd(std::int64_t start)
{
    struct TChannelTail final : core::TPayloadTail {
        Tlzrw1& c;
        int reads = 0;
        std::int64_t rawAfter[3] = {}; // what the input had given after each read
        explicit TChannelTail(Tlzrw1& c) : c(c) {}
        std::size_t Read(std::uint8_t* to, std::size_t n) override
        {
            const std::int32_t got = c.ReadTail(to, static_cast<std::int32_t>(n));
            rawAfter[reads++] = c.FRawIn;
            return static_cast<std::size_t>(got);
        }
        const std::uint8_t* Last() override { return c.FLastRaw.bytes; }
        bool Digest(std::uint64_t& hash) override
        {
            if (!c.FVerifyChecksum)
                return false;
            hash = c.FContentHash->Digest();
            return true;
        }
    } tail{*this};
    const std::int64_t at = Consumed();
    const std::int64_t rawBefore = FRawIn;
    core::TPayloadEnd end;
    const TError error = core::ReadPayloadEnd(tail, FStreamMagic, static_cast<std::uint64_t>(at - start),
                                              FJoinStreams, end);
    if (end.Trailer) {
        // The LZH channel counted its read-ahead already; the trailer took
        // the first two reads.
        AddCount(FBytesIn, tail.rawAfter[1] - rawBefore);
    }
    if (end.Verified)
        ++FStreamsVerified;
    switch (error) {
    case TError::None:
        break;
    case TError::LzhTruncated:
        throw ELzrw1Exception(LzhTruncated);
    case TError::ChecksumCut:
        ThrowDamaged(ChecksumCut);
    case TError::ChecksumWrong:
        ThrowDamaged(ChecksumMismatch);
    default:
        ThrowDamaged("Lzrw1 decompression : the bytes at offset " +
                     std::to_string(at + (end.Trailer ? std::int64_t{TrailerSize} : 0)) + " start no packed stream !");
    }
    if (!FJoinStreams && !end.Trailer) {
        // No trailer: what was read of the bytes behind the stream goes back
        // where the stream allows it, so they stay unread as they always did.
        const std::int64_t raw = FRawIn - rawBefore;
        if (raw > 0 && FUseStream)
            FInStream->Seek(-raw, TSeekOrigin::soCurrent);
    }
    if (end.More)
        FStreamMagic = end.NextMagic;
    return end.More;
}

void Tlzrw1::WritePackedItem(const std::uint8_t* item)
{
    // The item, its length field in front, leaves in one write.
    const auto length = static_cast<std::int32_t>(FOutCount + 2);
    FIoResult = WriteOutput(item, length);
    CheckWrite(FIoResult, length);
    FBytesOut += FIoResult;
    ShowCounts("(LZRW1/KH)");
}

void Tlzrw1::ThrowLzrwReadError()
{
    if (FUseStream)
        throw ELzrw1Exception("Lzrw1 : Error reading from input stream ! (LZRW1/KH)");
    throw ELzrw1Exception("Lzrw1 : Error reading from input file : " + FInputFile + " (LZRW1/KH)");
}

void Tlzrw1::LzrwDecompress()
{
    std::uint8_t field[4];
    FIoResult = ReadInput(field, 4);
    CheckRead(FIoResult, 4);
    AddCount(FBytesIn, 4);
    const auto size = static_cast<std::int32_t>(GetLE32(field));

    // The core reads ahead, expands and checks the items; here they are only
    // read from the input and written, with the captions and the pump. A
    // short or failed read or write raises the component's own message.
    struct TChannel {
        Tlzrw1& c;
        std::int32_t Read(std::uint8_t* to, std::int32_t n) { return c.ReadInput(to, n); }
        bool Received(std::int32_t returned, std::int32_t asked)
        {
            c.FIoResult = returned;
            c.CheckRead(returned, asked);
            return true;
        }
        void Counted(std::int32_t bytes) { AddCount(c.FBytesIn, bytes); }
        bool Write(const std::uint8_t* block, std::uint32_t count)
        {
            c.FOutCount = count;
            c.WriteExpandedBlock(block);
            return true;
        }
    } channel{*this};
    // Measured on 6.5 MB of text: two threads took 1.12 times the CPU time
    // of one, for a tenth less wall time.
    const int threads = FThreadPolicy.ThreadsFor(core::TJob::Unpack, TCompressMode::Fast, 1, size, FThreads);
    Raise(core::UnpackFastPayload(channel, size, threads));
}

void Tlzrw1::Raise(core::TError error)
{
    if (error != TError::None) [[unlikely]]
        throw ELzrw1Exception(core::ErrorText(error));
}

void Tlzrw1::WriteExpandedBlock(const std::uint8_t* block)
{
    FIoResult = WriteOutput(block, static_cast<std::int32_t>(FOutCount));
    CheckWrite(FIoResult, static_cast<std::int32_t>(FOutCount));
    FBytesOut += FIoResult;
    ShowCounts("(LZRW1/KH)");
}

void Tlzrw1::LzhRead(void* Buffer, std::uint16_t Count, std::uint16_t& Done)
{
    const bool waiting = FLzhInPos <= FLzhInFill && FLzhInPos + Count <= FLzhInFill + 1;
    if (!waiting) {
        if (FLzhInFill < FLzhInPos) {
            FLzhInFill = ReadInput(FLzhInBuf, BlockSize);
            if (FLzhInFill < 0)
                ThrowLzhReadError();
            AddCount(FBytesIn, FLzhInFill);
        } else {
            const std::int32_t n = FLzhInFill - FLzhInPos + 1;
            std::memmove(FLzhInBuf, FLzhInBuf + (FLzhInPos - 1), static_cast<std::size_t>(n));
            FIoResult = ReadInput(FLzhInBuf + n, BlockSize - n);
            if (FIoResult < 0)
                ThrowLzhReadError();
            AddCount(FBytesIn, FIoResult);
            FLzhInFill = n + FIoResult;
        }
        Application.ProcessMessages();
        ShowCounts("(LZH)");
        if (FLzhInFill == 0) {
            Done = 0;
            return;
        }
        FLzhInPos = 1;
    }
    std::memcpy(Buffer, FLzhInBuf + (FLzhInPos - 1), Count);
    FLzhInPos = static_cast<std::uint16_t>(FLzhInPos + Count);
    Done = Count;
    if (FLzhInPos > FLzhInFill + 1)
        Done = static_cast<std::uint16_t>(Count - (FLzhInPos - (FLzhInFill + 1)));
}

void Tlzrw1::ThrowLzhReadError()
{
    if (FUseStream)
        throw ELzrw1Exception("Lzrw1 : Error reading from input stream ! (LZH)");
    throw ELzrw1Exception("Lzrw1 : Error reading from input file : " + FInputFile + " (LZH)");
}

void Tlzrw1::LzhWriteOut()
{
    const std::int32_t waiting = FLzhOutPos - 1;
    FIoResult = WriteOutput(FLzhOutBuf, waiting);
    CheckWrite(FIoResult, waiting);
    FBytesOut += FIoResult;
}

void Tlzrw1::LzhWrite(void* Buffer, std::uint16_t Count, std::uint16_t& Done)
{
    if (Count == 0) {
        LzhWriteOut();
        ShowCounts("(LZH)");
        return;
    }
    if (FLzhOutPos > BlockSize || FLzhOutPos + Count > BlockSize + 1) {
        LzhWriteOut();
        FLzhOutPos = 1;
        ShowCounts("(LZH)");
    }
    std::memcpy(FLzhOutBuf + (FLzhOutPos - 1), Buffer, Count);
    FLzhOutPos = static_cast<std::uint16_t>(FLzhOutPos + Count);
    Done = Count;
}

void Tlzrw1::LzhCompress()
{
    FLzhRead = TLzhIOProc::Bind<Tlzrw1, &Tlzrw1::LzhRead>(this);
    FLzhWrite = TLzhIOProc::Bind<Tlzrw1, &Tlzrw1::LzhWrite>(this);
    FLzhInFill = 0;
    FLzhInPos = 1;
    FLzhOutPos = 1;

    LzhSource in(*this);
    LzhSink out(*this, INT64_MAX);
    core::EncodeLzhPayload(*FLzh, FLevel,
                           FThreadPolicy.ThreadsFor(core::TJob::Pack, TCompressMode::Good, FLevel, FInputSize, FThreads),
                           in, out);
    in.Sync();
    out.Sync();

    std::uint16_t done = 0;
    LzhWrite(nullptr, 0, done);
}

void Tlzrw1::LzhDecompress()
{
    FLzhRead = TLzhIOProc::Bind<Tlzrw1, &Tlzrw1::LzhRead>(this);
    FLzhWrite = TLzhIOProc::Bind<Tlzrw1, &Tlzrw1::LzhWrite>(this);

    std::uint8_t field[4];
    FIoResult = ReadInput(field, 4);
    CheckRead(FIoResult, 4);
    AddCount(FBytesIn, 4);
    const auto size = static_cast<std::int32_t>(GetLE32(field));

    FLzhInPos = 1;
    FLzhInFill = 0;
    FLzhOutPos = 1;
    if (size == 0) {
        std::uint8_t got[8];
        std::size_t n = 0;
        const std::size_t used = core::LzhEmptyPayloadLength(*FLzh, [&](std::uint8_t& b) {
            if (ReadInput(&b, 1) != 1)
                return false;
            got[n++] = b;
            return true;
        });
        Unread(got + used, n - used);
        return;
    }

    LzhSource in(*this);
    LzhSink out(*this, std::max<std::int32_t>(size, 0));
    Raise(core::DecodeLzhPayload(*FLzh, in, out, size, [&](std::int64_t& produced) {
        in.Sync();
        out.Sync();
        std::uint16_t done = 0;
        LzhWrite(nullptr, 0, done);
        produced = FBytesOut;
        return TError::None;
    }));

    // What the bit reader fetched ahead and the rest of the channel's block
    // are what follows the stream.
    std::uint8_t ahead[2];
    const std::size_t whole = core::LzhBytesAhead(*FLzh, static_cast<std::size_t>(in.Missed()), ahead);
    const std::size_t rest = static_cast<std::size_t>(std::max(FLzhInFill - (FLzhInPos - 1), 0));
    Unread(FLzhInBuf + (FLzhInPos - 1), rest);
    Unread(ahead, whole);
}

TCompressMode Tlzrw1::Advise()
{
    TCompressMode result = TCompressMode::Good;
    std::int64_t oldPosition = 0;
    if (FUseStream) {
        SetCaption("Guessing the best compression mode for the inputstream");
        oldPosition = FInStream ? FInStream->Position() : 0;
    } else {
        SetCaption("Guessing the best compression mode for : " + FInputFile);
    }

    Operation op(*this, "Lzrw1 advise : Error getting I/O buffers");

    const std::int64_t size = InputLength();
    if (size < 0) {
        if (FUseStream)
            throw ELzrw1Exception("Lzrw1 advise : can not get size of inputstream !");
        throw ELzrw1Exception("Lzrw1 advise : can not get the size of : " + FInputFile);
    }
    FInputSize = static_cast<std::int32_t>(std::min<std::int64_t>(size, INT32_MAX));

    // "edvise" and "can open" are the texts callers have always matched; they
    // stay as they are.
    if (FUseStream) {
        if (FInStream->Seek(0, TSeekOrigin::soBeginning) < 0)
            throw ELzrw1Exception("Lzrw1 edvise : can not initialize the input stream!");
    } else {
        FInHandle = FileOpen(FInputFile);
        if (FInHandle < 0) {
            FInHandle = 0;
            throw ELzrw1Exception("Lzrw1 advise : can open input file : " + FInputFile);
        }
    }

    // From here on a stream goes back to where it was, however Advise ends;
    // the file is closed by the operation.
    struct RestorePosition {
        TStream* stream;
        std::int64_t position;
        ~RestorePosition()
        {
            if (stream)
                stream->Seek(position, TSeekOrigin::soBeginning);
        }
    } restore{FUseStream ? FInStream : nullptr, oldPosition};

    if (FInputSize < AdviseMinSize) {
        FCompressMode = TCompressMode::Good;
        SetCaption("Lzrw1 recommends GOOD compression :  small file !!"); // two blanks, as callers know it
        return TCompressMode::Good;
    }

    auto sample = [&](std::int64_t offset) -> std::int32_t {
        if (FUseStream)
            FInStream->Seek(offset, TSeekOrigin::soBeginning);
        else
            FileSeek(FInHandle, offset, TSeekOrigin::soBeginning);
        FInCount = ReadInput(FInBuffer, BlockSize);
        if (FInCount < 0) {
            if (FUseStream)
                throw ELzrw1Exception("Lzrw1 advise : input stream read error !");
            throw ELzrw1Exception("Lzrw1 advise : read error on input file : " + FInputFile);
        }
        Application.ProcessMessages();
        return FInCount;
    };

    const std::int64_t whole = FInputSize;
    const std::int32_t read1 = sample(core::AdviseSampleAt(whole, 1));
    const std::int32_t packed1 = FLzr->CompressBlock(FInBuffer, FOutBuffer, static_cast<std::uint16_t>(read1));
    const std::int32_t read2 = sample(core::AdviseSampleAt(whole, 2));
    const std::int32_t packed2 = FLzr->CompressBlock(FInBuffer, FOutBuffer, static_cast<std::uint16_t>(read2));

    const std::int64_t sampled = static_cast<std::int64_t>(read1) + read2;
    const std::int64_t packed = static_cast<std::int64_t>(packed1) + packed2;
    if (sampled == 0) {
        // The size promised data that was not there; the safe answer is Good.
        SetCaption("Lzrw1 recommends GOOD compression : 0%.");
        return TCompressMode::Good;
    }
    const std::int64_t percent = packed * 100 / sampled;
    if (core::FastWins(packed, sampled, FThreshold)) {
        result = TCompressMode::Fast;
        SetCaption("Lzrw1 recommends FAST compression : " + std::to_string(percent) + "%.");
    } else {
        SetCaption("Lzrw1 recommends GOOD compression : " + std::to_string(percent) + "%.");
    }
    return result;
}

} // namespace zarvo
