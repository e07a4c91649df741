#include "cli/Commands.h"

#include "cli/FdStream.h"
#include "cli/Interrupt.h"
#include "cli/Messages.h"
#include "cli/Packer.h"
#include "cli/Progress.h"
#include "platform/Files.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace zarvo::cli {

namespace {

// ---------------------------------------------------------------- names

std::size_t NameStart(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

bool EndsWithNoCase(const std::string& text, const std::string& suffix)
{
    if (text.size() < suffix.size())
        return false;
    const std::size_t start = text.size() - suffix.size();
    for (std::size_t i = 0; i < suffix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[start + i])) !=
            std::tolower(static_cast<unsigned char>(suffix[i])))
            return false;
    return true;
}

// ---------------------------------------------------------------- inputs and outputs

// A file argument that names a file (not "-"), with what stat said of it.
struct Named {
    bool IsNamed = false;
    bool Found = false;
    struct stat St {};

    explicit Named(const std::string& arg)
    {
        IsNamed = arg != "-";
        Found = IsNamed && ::stat(arg.c_str(), &St) == 0;
    }

    bool Regular() const { return Found && S_ISREG(St.st_mode); }
    bool Directory() const { return Found && S_ISDIR(St.st_mode); }
    // The component's file mode can take it: a regular file, or a name
    // that is not there, which the component reports in its own words.
    bool ForFileMode() const { return IsNamed && (!Found || S_ISREG(St.st_mode)); }
};

// An input read through a stream: standard input or a file the tool opened.
struct StreamInput {
    UniqueFd Owned; // the file we opened, or the temporary copy of a pipe
    std::unique_ptr<TFdStream> Stream;
    std::int64_t Size = -1; // -1 when unknown (a pipe that was not copied)
};

// `needSize`: the input is about to be packed, so its size must be known
// up front; whatever cannot tell it (a pipe, a terminal, a FIFO) is first
// copied into a temporary file.
StreamInput OpenStreamInput(const std::string& arg, bool needSize)
{
    StreamInput in;
    int fd = STDIN_FILENO;
    if (arg != "-") {
        // Opening a FIFO waits for its writer; a signal ends the wait.
        while ((in.Owned = UniqueFd(::open(arg.c_str(), O_RDONLY | O_CLOEXEC))).Get() < 0 && errno == EINTR)
            ThrowIfInterrupted();
        if (in.Owned.Get() < 0) {
            const int err = errno;
            if (err == ENOENT)
                throw FileError(arg, "no such file; check the name");
            throw FileError(arg, std::string("cannot open it (") + std::strerror(err) + ")");
        }
        struct stat st {};
        if (::fstat(in.Owned.Get(), &st) == 0 && S_ISDIR(st.st_mode))
            throw FileError(arg, "is a directory; give a file");
        fd = in.Owned.Get();
    }
    in.Stream = std::make_unique<TFdStream>(fd);
    if (needSize && !in.Stream->Seekable()) {
        in.Owned = BufferToTempFile(fd, InputName(arg), MaxInputSize);
        in.Stream = std::make_unique<TFdStream>(in.Owned.Get());
    }
    if (in.Stream->Seekable())
        in.Size = in.Stream->Size();
    if (needSize && in.Size > MaxInputSize)
        throw TooLargeError(InputName(arg));
    return in;
}

// Where stream mode writes: standard output, or a file that is written
// beside its name and renamed into place by Commit, so that an older file of
// that name survives a failure. Without Commit the new file is deleted.
class StreamOutput {
public:
    explicit StreamOutput(const std::string& arg) : FTarget(arg)
    {
        if (arg == "-") {
            FStream = std::make_unique<TFdStream>(STDOUT_FILENO);
            return;
        }
        FFd = UniqueFd(FileCreateBeside(arg, FTemp));
        if (FFd.Get() < 0)
            throw FileError(arg, std::string("cannot create it (") + std::strerror(errno) +
                                     "); check that its folder exists and is writable");
        FStream = std::make_unique<TFdStream>(FFd.Get());
    }

    ~StreamOutput()
    {
        FFd = UniqueFd();
        if (!FTemp.empty())
            DeleteFile(FTemp);
    }

    StreamOutput(const StreamOutput&) = delete;
    StreamOutput& operator=(const StreamOutput&) = delete;

    TStream& Stream() { return *FStream; }

    void Commit()
    {
        if (FTarget == "-")
            return;
        const int fd = FFd.Release();
        if (::close(fd) != 0)
            throw FileError(FTarget, std::string("cannot finish writing it (") + std::strerror(errno) + ")");
        if (!FileCommit(FTemp, FTarget))
            throw FileError(FTarget, std::string("cannot put it in place (") + std::strerror(errno) +
                                         "); check the folder's permissions");
        FTemp.clear();
    }

private:
    std::string FTarget;
    std::string FTemp;
    UniqueFd FFd;
    std::unique_ptr<TFdStream> FStream;
};

// Refuses an OUTPUT that would destroy something: the input itself, a
// directory, or (without -f) an existing file.
void CheckOutput(const std::string& input, const std::string& output, bool force)
{
    struct stat out {};
    if (::stat(output.c_str(), &out) != 0)
        return;
    if (S_ISDIR(out.st_mode))
        throw FileError(output, "is a directory; name a file as OUTPUT");
    struct stat in {};
    if (input != "-" && ::stat(input.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino)
        throw FileError(output, "is the input itself; name another OUTPUT");
    // Devices and FIFOs are written through, not replaced.
    if (S_ISREG(out.st_mode) && !force)
        throw FileError(output, "already exists; use -f to replace it");
}

void RefuseTerminal(bool force)
{
    if (!force && ::isatty(STDOUT_FILENO) == 1)
        throw FileError("stdout", "is a terminal, and packed data is not meant for one; "
                                  "redirect it to a file or a pipe, or use -f");
}

// Runs the work on one file. A failure is reported and makes the result
// false; an interruption passes on, after the work has cleaned up.
template <class Work> bool Guarded(const std::string& input, const std::string& output, Work&& work)
{
    try {
        work();
        return true;
    } catch (const Interrupted&) {
        throw;
    } catch (const FileError& e) {
        Report(e.what());
    } catch (const Exception& e) {
        Report(ComponentMessage(e.Message(), input, output));
    } catch (const std::bad_alloc&) {
        Report(InputName(input) + ": out of memory");
    } catch (const std::exception& e) {
        Report(InputName(input) + ": " + e.what());
    }
    return false;
}

std::string Codec(std::uint32_t magic)
{
    return magic == MagicLzrw ? "LZRW1/KH" : "LZH";
}

std::uint32_t GetLE32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// ---------------------------------------------------------------- pack and unpack

std::string PackOutput(const std::string& input, const std::string& output)
{
    if (!output.empty())
        return output;
    return input == "-" ? "-" : PackedName(input);
}

std::string UnpackOutput(const std::string& input, const std::string& output)
{
    if (!output.empty())
        return output;
    return input == "-" ? "-" : UnpackedName(input);
}

void PackOne(const std::string& input, const std::string& output, const Options& o)
{
    const Named in(input);
    if (in.Directory())
        throw FileError(input, "is a directory; give a file");
    if (in.Regular() && in.St.st_size > MaxInputSize)
        throw TooLargeError(input);
    const bool toStdout = output == "-";
    if (toStdout)
        RefuseTerminal(o.Force);
    else if (in.Found || !in.IsNamed)
        CheckOutput(input, output, o.Force);
    // A missing input goes on to the component, which reports it in its own
    // words before it creates anything.

    TCliPacker packer;
    packer.SetCompressMode(o.Mode);
    if (o.Threshold)
        packer.SetThreshold(*o.Threshold);
    packer.SetThreads(o.Threads);

    std::int64_t packed = 0;
    if (in.ForFileMode() && !toStdout) {
        // The component reads and writes the files itself, writes the output
        // beside its name and deletes it when anything fails.
        packer.UseFiles(input, output);
        TProgressBar bar(packer, input, in.Found ? in.St.st_size : -1, ProgressWanted(o.Quiet));
        packed = packer.Compress();
    } else {
        StreamInput source = OpenStreamInput(input, true);
        StreamOutput sink(output);
        packer.UseStreams(*source.Stream, sink.Stream());
        {
            TProgressBar bar(packer, InputName(input), source.Size, ProgressWanted(o.Quiet, toStdout));
            packed = packer.Compress();
        }
        sink.Commit();
    }
    if (o.Verbose)
        std::fprintf(stderr, "%s: %lld -> %lld bytes, %s (%s), to %s\n", InputName(input).c_str(),
                     static_cast<long long>(packer.BytesIn()), static_cast<long long>(packed),
                     Percent(packed, packer.BytesIn()).c_str(), packer.CodecOut(), OutputName(output).c_str());
}

void UnpackOne(const std::string& input, const std::string& output, const Options& o)
{
    const Named in(input);
    if (in.Directory())
        throw FileError(input, "is a directory; give a file");
    const bool toStdout = output == "-";
    if (!toStdout && (in.Found || !in.IsNamed))
        CheckOutput(input, output, o.Force);

    TCliPacker packer;
    std::int64_t unpacked = 0;
    if (in.ForFileMode() && !toStdout) {
        packer.UseFiles(input, output);
        TProgressBar bar(packer, input, in.Found ? in.St.st_size : -1, ProgressWanted(o.Quiet));
        unpacked = packer.Decompress();
    } else {
        // Unpacking reads straight through: no size and no seeking needed,
        // so a pipe is read as it comes, in constant memory.
        StreamInput source = OpenStreamInput(input, false);
        StreamOutput sink(output);
        packer.UseStreams(*source.Stream, sink.Stream());
        {
            TProgressBar bar(packer, InputName(input), source.Size, ProgressWanted(o.Quiet, toStdout));
            unpacked = packer.Decompress();
        }
        sink.Commit();
    }
    if (o.Verbose)
        std::fprintf(stderr, "%s: %lld -> %lld bytes (%s), to %s\n", InputName(input).c_str(),
                     static_cast<long long>(packer.BytesIn()), static_cast<long long>(unpacked), packer.CodecIn(),
                     OutputName(output).c_str());
}

// Pairs of INPUT and OUTPUT: one pair from "INPUT [OUTPUT]", or one per file
// with -e.
std::vector<std::pair<std::string, std::string>> Jobs(const Options& o)
{
    std::vector<std::pair<std::string, std::string>> jobs;
    if (o.Each) {
        for (const auto& f : o.Files)
            jobs.emplace_back(f, "");
    } else if (!o.Files.empty()) {
        jobs.emplace_back(o.Files[0], o.Files.size() > 1 ? o.Files[1] : "");
    }
    return jobs;
}

// ---------------------------------------------------------------- info

struct Header {
    std::string Codec;
    std::int64_t Unpacked = 0;
    std::int64_t Packed = 0;
};

Header ReadHeader(const std::string& arg)
{
    StreamInput in = OpenStreamInput(arg, false);
    const std::string name = InputName(arg);
    std::uint8_t field[8];
    const std::int32_t n = in.Stream->Read(field, 8);
    if (n < 0)
        throw FileError(name, std::string("cannot read it (") + std::strerror(errno) + ")");
    if (n < 8)
        throw FileError(name, "is too short for a .ZarvoPak file (its header alone takes 8 bytes)");
    const std::uint32_t magic = GetLE32(field);
    if (magic != MagicLzrw && magic != MagicLzh)
        throw FileError(name, "is not a .ZarvoPak file (it begins with neither WRZL nor !HZL)");
    const auto size = static_cast<std::int32_t>(GetLE32(field + 4));
    if (size < 0)
        throw FileError(name, "has a damaged header (a negative size)");

    Header h;
    h.Codec = Codec(magic);
    h.Unpacked = size;
    if (in.Size >= 0) {
        h.Packed = in.Size;
    } else {
        // A pipe: count what follows, a block at a time.
        std::vector<std::uint8_t> block(1 << 16);
        h.Packed = 8;
        for (;;) {
            const std::int32_t got = in.Stream->Read(block.data(), static_cast<std::int32_t>(block.size()));
            if (got < 0)
                throw FileError(name, std::string("cannot read it (") + std::strerror(errno) + ")");
            if (got == 0)
                break;
            h.Packed += got;
        }
    }
    return h;
}

// Standard output was written through stdio: make sure it all got out.
int FinishStdout(int status)
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        Report(std::string("stdout: write error (") + std::strerror(errno) + ")");
        return 1;
    }
    return status;
}

} // namespace

std::string PackedName(const std::string& input)
{
    const std::size_t start = NameStart(input);
    const auto dot = input.rfind('.');
    if (dot != std::string::npos && dot > start)
        return input.substr(0, dot) + ".ZarvoPak";
    return input + ".ZarvoPak";
}

std::string UnpackedName(const std::string& input)
{
    static const std::string suffix = ".ZarvoPak";
    if (EndsWithNoCase(input, suffix) && input.size() - suffix.size() > NameStart(input))
        return input.substr(0, input.size() - suffix.size()) + ".txt";
    return input + ".txt";
}

int Pack(const Options& o)
{
    if (o.Threshold && o.Mode != TCompressMode::Auto && !o.Quiet)
        Report("warning: -t only matters with -m auto; ignored");
    bool ok = true;
    for (const auto& job : Jobs(o)) {
        const std::string& input = job.first;
        const std::string output = PackOutput(input, job.second);
        ok &= Guarded(input, output, [&] { PackOne(input, output, o); });
    }
    return ok ? 0 : 1;
}

int Unpack(const Options& o)
{
    bool ok = true;
    for (const auto& job : Jobs(o)) {
        const std::string& input = job.first;
        const std::string output = UnpackOutput(input, job.second);
        ok &= Guarded(input, output, [&] { UnpackOne(input, output, o); });
    }
    return ok ? 0 : 1;
}

int Cat(const Options& o)
{
    TFdStream out(STDOUT_FILENO);
    bool ok = true;
    for (const auto& input : o.Files) {
        ok &= Guarded(input, "-", [&] {
            StreamInput source = OpenStreamInput(input, false);
            TCliPacker packer;
            packer.UseStreams(*source.Stream, out);
            std::int64_t unpacked = 0;
            {
                TProgressBar bar(packer, InputName(input), source.Size, ProgressWanted(o.Quiet, true));
                unpacked = packer.Decompress();
            }
            if (o.Verbose)
                std::fprintf(stderr, "%s: %lld -> %lld bytes (%s)\n", InputName(input).c_str(),
                             static_cast<long long>(packer.BytesIn()), static_cast<long long>(unpacked),
                             packer.CodecIn());
        });
    }
    return ok ? 0 : 1;
}

int Test(const Options& o)
{
    bool ok = true;
    for (const auto& input : o.Files) {
        ok &= Guarded(input, "", [&] {
            StreamInput source = OpenStreamInput(input, false);
            TNullStream nothing;
            TCliPacker packer;
            packer.UseStreams(*source.Stream, nothing);
            std::int64_t unpacked = 0;
            {
                TProgressBar bar(packer, InputName(input), source.Size, ProgressWanted(o.Quiet));
                unpacked = packer.Decompress();
            }
            if (o.Verbose)
                std::printf("%s: OK (%s, %lld -> %lld bytes)\n", InputName(input).c_str(), packer.CodecIn(),
                            static_cast<long long>(packer.BytesIn()), static_cast<long long>(unpacked));
            else if (!o.Quiet)
                std::printf("%s: OK\n", InputName(input).c_str());
            std::fflush(stdout);
        });
    }
    return FinishStdout(ok ? 0 : 1);
}

int Info(const Options& o)
{
    bool ok = true;
    auto rows = nlohmann::json::array();
    if (!o.Json)
        std::printf("%-9s %12s %12s %7s  %s\n", "codec", "unpacked", "packed", "ratio", "name");
    for (const auto& input : o.Files) {
        std::string failure;
        Header h;
        try {
            h = ReadHeader(input);
        } catch (const FileError& e) {
            failure = e.what();
        }
        if (!failure.empty()) {
            ok = false;
            Report(failure);
            if (o.Json)
                rows.push_back({{"name", input}, {"error", failure}});
            continue;
        }
        if (o.Json) {
            nlohmann::json ratio = nullptr;
            if (h.Unpacked > 0)
                ratio = std::round(static_cast<double>(h.Packed) * 1000.0 / static_cast<double>(h.Unpacked)) / 10.0;
            rows.push_back({{"name", input},
                            {"codec", h.Codec},
                            {"unpacked", h.Unpacked},
                            {"packed", h.Packed},
                            {"ratio", ratio}});
        } else {
            std::printf("%-9s %12lld %12lld %7s  %s\n", h.Codec.c_str(), static_cast<long long>(h.Unpacked),
                        static_cast<long long>(h.Packed), Percent(h.Packed, h.Unpacked).c_str(), input.c_str());
        }
    }
    if (o.Json)
        std::printf("%s\n", rows.dump(2).c_str());
    return FinishStdout(ok ? 0 : 1);
}

int Advise(const Options& o)
{
    const std::string& input = o.Files.at(0);
    TCliPacker packer;
    if (o.Threshold)
        packer.SetThreshold(*o.Threshold);
    packer.SetThreads(o.Threads);
    TCompressMode advice = TCompressMode::Good;
    const bool ok = Guarded(input, "", [&] {
        const Named in(input);
        if (in.Directory())
            throw FileError(input, "is a directory; give a file");
        if (in.ForFileMode()) {
            packer.UseFiles(input, "");
            advice = packer.Advise();
        } else {
            // Advise samples the middle of the input, so a pipe is copied first.
            StreamInput source = OpenStreamInput(input, true);
            TNullStream nothing;
            packer.UseStreams(*source.Stream, nothing);
            advice = packer.Advise();
        }
        std::printf("%s\n%s\n", advice == TCompressMode::Fast ? "fast" : "good", packer.Caption().c_str());
    });
    return FinishStdout(ok ? 0 : 1);
}

} // namespace zarvo::cli
