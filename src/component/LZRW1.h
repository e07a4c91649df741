// Tlzrw1: the compression component. Packs and unpacks between two files
// (InputFile, OutputFile) or two streams handed to it (SetStreams), with the
// LZH codec (Good, the default) or the LZRW1/KH block codec (Fast), or lets
// Advise choose (Auto). Progress and the final ratio appear in its caption and
// go to the OnProgress callback. For whole buffers in memory,
// <zarvopak/zarvopak.h> packs and unpacks in one call.
//
// Packed stream: magic (4 bytes little-endian, "WRZL" for LZRW1/KH, "!HZL" for
// LZH), the uncompressed size (signed 32-bit little-endian), then the payload,
// and optionally a checksum trailer (core/Trailer.h) that readers of the
// plain format never reach.
//
// Every failure is raised as an exception carrying one message text
// (ELzrw1Exception, ELzrw1KHCompressor, ElzhException). One operation at a
// time per component; between operations it holds no buffer and no file.
#pragma once

#include "core/Core.h"
#include "core/Trailer.h"
#include "core/Mode.h"
#include "lzh/lzh.h"
#include "lzrw1kh/LZRW1KH.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/Panel.h"
#include "platform/Streams.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zarvo {

inline constexpr std::int32_t IoBufferSize = 32784;    // 32768 and 16 spare bytes

class Tlzrw1 : public TCustomPanel {
public:
    explicit Tlzrw1(TComponent* AOwner);
    ~Tlzrw1() override;

    void Loaded() override;

    // Published properties.
    bool UseStream() const noexcept { return FUseStream; }
    void SetUseStream(bool value) noexcept { FUseStream = value; }
    const std::string& InputFile() const noexcept { return FInputFile; }
    void SetInputFile(const std::string& value) { FInputFile = value; }
    const std::string& OutputFile() const noexcept { return FOutputFile; }
    void SetOutputFile(const std::string& value) { FOutputFile = value; }
    TCompressMode CompressMode() const noexcept { return FCompressMode; }
    void SetCompressMode(TCompressMode value) noexcept { FCompressMode = value; }
    std::int32_t Threshold() const noexcept { return FThreshold; }
    void SetThreshold(std::int32_t value) noexcept { FThreshold = value; }

    // Threads for packing and for unpacking Fast streams (1, the default:
    // the caller's thread only), at most: inputs of less than 1 MB to pack,
    // or Fast streams of less than 4 MB to unpack, use one thread, since
    // starting more costs about what they save. The bytes are the same for
    // every value.
    // Fast packs or expands the independent blocks side by side, a fixed
    // number of them in flight, with the progress captions and errors of one
    // thread; Good packing shares the match search out by first byte,
    // reading a few chunks ahead.
    std::int32_t Threads() const noexcept { return FThreads; }
    void SetThreads(std::int32_t value) noexcept { FThreads = value; }
    // What decides, from Threads, the mode, the level and the size, how many
    // threads an operation takes (tests lower its sizes).
    const core::TThreadPolicy& ThreadPolicy() const noexcept { return FThreadPolicy; }
    void SetThreadPolicy(const core::TThreadPolicy& value) noexcept { FThreadPolicy = value; }

    // Packing effort within the mode, 1 to 9. Level 1, the default, is the
    // original packer byte for byte; higher levels search harder for smaller
    // files in the very same format, so every reader of the format unpacks
    // them. A value outside 1..9 is clamped to the nearest level. Fast
    // levels pack on every thread of Threads; Good levels above 1 pack on
    // the caller's thread alone. Either way the bytes never depend on
    // Threads.
    std::int32_t Level() const noexcept { return FLevel; }
    void SetLevel(std::int32_t value) noexcept;

    // File mode: what the output may do to an entry already at OutputFile
    // (FollowAndReplace, the default, replaces it). The output also takes
    // the input's permission bits, times and owner where permitted.
    TExisting ExistingOutput() const noexcept { return FExistingOutput; }
    void SetExistingOutput(TExisting value) noexcept { FExistingOutput = value; }

    // Compress: write the checksum trailer after the payload (false, the
    // default: the plain format, byte for byte as it always was).
    bool WriteChecksum() const noexcept { return FWriteChecksum; }
    void SetWriteChecksum(bool value) noexcept { FWriteChecksum = value; }

    // Decompress: after the first stream (and its trailer), read stream after
    // stream to the end of the input and join their output; anything there
    // that starts no stream is damage (false, the default: one stream, and
    // whatever follows it is left alone). Every stream's trailer, when it
    // has one, is checked either way.
    bool JoinStreams() const noexcept { return FJoinStreams; }
    void SetJoinStreams(bool value) noexcept { FJoinStreams = value; }

    // Decompress: hash the data and compare it with each trailer (true, the
    // default). False skips trailers unchecked, as zstd -d --no-check does;
    // it saves the hash, 3 to 4% of a Fast unpack in memory.
    bool VerifyChecksum() const noexcept { return FVerifyChecksum; }
    void SetVerifyChecksum(bool value) noexcept { FVerifyChecksum = value; }

    // Published methods. Compress returns the bytes written (header and
    // trailer included), Decompress the bytes produced.
    std::int32_t Compress();
    std::int32_t Decompress();
    TCompressMode Advise();

    // Stream mode without a descendant: the component reads `input` and
    // writes `output` from their current positions, and UseStream becomes
    // true. Both streams must give their position (Seek by 0 from the
    // current one), and Compress takes the input's Size() for the header,
    // so pipes and sockets do not serve here: the C API's stream contexts
    // (<zarvopak/zarvopak.h>) take data in pieces from anywhere. Both stay the caller's and must outlive every operation that uses
    // them; a null stream makes the next operation fail with its "Failed to
    // initialize" message.
    void SetStreams(TStream* input, TStream* output) noexcept;
    TStream* InStream() const noexcept { return FInStream; }
    TStream* OutStream() const noexcept { return FOutStream; }

    // Totals of the last operation, kept until the next one starts: bytes
    // consumed and produced (after Compress, BytesOut is its result), the
    // magic that Decompress found (of the first stream) and the one Compress
    // wrote.
    std::int32_t BytesIn() const noexcept { return FBytesIn; }
    std::int32_t BytesOut() const noexcept { return FBytesOut; }
    std::uint32_t MagicIn() const noexcept { return FMagicIn; }
    std::uint32_t MagicOut() const noexcept { return FMagicOut; }
    // Decompress: the streams read, and how many of them carried a checksum
    // that matched (the others were only decoded).
    std::int32_t StreamsRead() const noexcept { return FStreamsRead; }
    std::int32_t StreamsVerified() const noexcept { return FStreamsVerified; }

    // Called with each progress text the caption would show (one per 32 KB
    // moved, then the final ratio), whether or not the component is Visible,
    // so a caller follows an operation without a panel. It runs on the
    // operation's thread and may read BytesIn and BytesOut; an exception it
    // throws ends the operation as any failure does, which cancels it.
    using TProgressEvent = std::function<void(const std::string& text)>;
    void SetOnProgress(TProgressEvent handler) { FOnProgress = std::move(handler); }
    const TProgressEvent& OnProgress() const noexcept { return FOnProgress; }

protected:
    void CheckWrite(std::int32_t returned, std::int32_t asked);
    void CheckRead(std::int32_t returned, std::int32_t asked);
    void ShowProgress(const std::string& text);
    // ShowProgress with "<tag> Bytes in : N Bytes out : M", composed only
    // when the control is visible or a progress callback is set.
    void ShowCounts(const char* tag);
    // Whether a progress text goes anywhere: to the caption or the callback.
    bool Reporting() const noexcept { return Visible() || static_cast<bool>(FOnProgress); }

    // On the caller's thread alone or on several: the same reads, bytes and
    // captions either way.
    void LzrwCompress();
    // Writes the item whose packed block of FOutCount bytes stands at item + 2.
    void WritePackedItem(const std::uint8_t* item);
    void LzrwDecompress();
    // Writes the FOutCount bytes of an expanded block that the payload accepted.
    void WriteExpandedBlock(const std::uint8_t* block);
    // Raises the core's error, if any, with its message.
    static void Raise(core::TError error);

    void LzhRead(void* Buffer, std::uint16_t Count, std::uint16_t& Done);
    void LzhWrite(void* Buffer, std::uint16_t Count, std::uint16_t& Done);
    void LzhCompress();
    void LzhDecompress();
    void LzhWriteOut(); // writes the waiting output bytes and counts them
    // After the payload of the stream that began at `start`: checks the
    // trailer when one follows and, when joining streams, reads the next
    // stream's magic into FStreamMagic. True when another stream follows.
    bool ReadStreamEnd(std::int64_t start);
    // Up to count bytes behind a payload; a failed read raises CheckRead's error.
    std::int32_t ReadTail(std::uint8_t* buffer, std::int32_t count);
    [[noreturn]] void ThrowDamaged(const std::string& text);
    [[noreturn]] void ThrowLzhReadError();
    [[noreturn]] void ThrowLzrwReadError();

    // The whole length of the input, or -1 when it cannot be had.
    std::int64_t InputLength();
    // Raw transfers on whichever input or output the mode names. Reads give
    // the bytes put back by Unread first; packing hashes what it reads and
    // unpacking what it writes.
    std::int32_t ReadInput(void* buffer, std::int32_t count);
    std::int32_t WriteOutput(const void* buffer, std::int32_t count);
    // Up to count bytes, fewer only at the end of the input.
    std::int32_t ReadUpTo(std::uint8_t* buffer, std::int32_t count);
    // Bytes read past the end of a payload go back, to be read again first.
    void Unread(const std::uint8_t* bytes, std::size_t count);
    // The bytes of the input that the operation has used so far.
    std::int64_t Consumed() const noexcept
    {
        return FRawIn - static_cast<std::int64_t>(FPending.size() - FPendingPos);
    }

    TLZH* FLzh = nullptr;
    TLZR* FLzr = nullptr;
    std::string FInputFile;
    std::string FOutputFile;
    TCompressMode FCompressMode = TCompressMode::Good;
    bool FUseStream = false;
    TStream* FInStream = nullptr;  // not owned; set by SetStreams or a descendant
    TStream* FOutStream = nullptr; // not owned; set by SetStreams or a descendant
    std::int32_t FThreshold = 40;
    std::uint8_t* FLzhInBuf = nullptr;
    std::uint8_t* FLzhOutBuf = nullptr;
    std::uint8_t* FInBuffer = nullptr;
    std::uint8_t* FOutBuffer = nullptr;
    THandle FInHandle = 0;
    THandle FOutHandle = 0;
    std::int32_t FInCount = 0;
    std::uint32_t FOutCount = 0;
    std::int32_t FIoResult = 0;
    std::uint32_t FMagicIn = 0;
    std::uint32_t FMagicOut = 0;
    std::int32_t FBytesIn = 0;
    std::int32_t FBytesOut = 0;
    std::int32_t FInputSize = 0;
    std::int32_t FLzhInFill = 0;
    std::uint16_t FLzhInPos = 0;
    std::uint16_t FLzhOutPos = 0;
    TLzhIOProc FLzhRead;
    TLzhIOProc FLzhWrite;
private:
    class Operation;
    class LzhSource;
    class LzhSink;
    std::string FOutTempName; // file mode: the output is written here, then renamed
    std::int32_t FThreads = 1;
    core::TThreadPolicy FThreadPolicy;
    std::int32_t FLevel = 1;
    bool FWriteChecksum = false;
    bool FJoinStreams = false;
    bool FVerifyChecksum = true;
    bool FHashInput = false;  // packing: ReadInput feeds FContentHash
    bool FHashOutput = false; // unpacking: WriteOutput feeds FContentHash
    std::unique_ptr<TContentHash> FContentHash;
    std::vector<std::uint8_t> FPending; // read past a payload, read again first
    std::size_t FPendingPos = 0;
    std::int64_t FRawIn = 0; // bytes the input gave in this operation
    core::TRecentBytes<TrailerSize> FLastRaw; // the last of them, which a stream that ends with the input is checked by
    std::uint32_t FStreamMagic = 0;  // of the stream being read; FMagicIn is the first's
    std::int32_t FStreamsRead = 0;
    std::int32_t FStreamsVerified = 0;
    TExisting FExistingOutput = TExisting::FollowAndReplace;
    TProgressEvent FOnProgress;
};

} // namespace zarvo
