#include "cli/Commands.h"

#include "cli/FdStream.h"
#include "cli/Interrupt.h"
#include "cli/Messages.h"
#include "cli/Packer.h"
#include "cli/Progress.h"
#include "component/PackedFormat.h"
#include "platform/Files.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace zarvo::cli {

namespace {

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
        if (in.Owned.Get() < 0)
            throw FileError(arg, std::strerror(errno));
        struct stat st {};
        if (::fstat(in.Owned.Get(), &st) == 0 && S_ISDIR(st.st_mode))
            throw FileError(arg, "is a directory; give a file");
        fd = in.Owned.Get();
    }
    in.Stream = std::make_unique<TFdStream>(fd, InputName(arg));
    if (needSize && !in.Stream->Seekable()) {
        in.Owned = BufferToTempFile(fd, InputName(arg), MaxInputSize);
        in.Stream = std::make_unique<TFdStream>(in.Owned.Get(), InputName(arg));
    }
    if (in.Stream->Seekable())
        in.Size = in.Stream->Size();
    if (needSize && in.Size > MaxInputSize)
        throw TooLargeError(InputName(arg));
    return in;
}

// What an output name leads to.
enum class TSink : std::uint8_t {
    Stdout,  // "-"
    File,    // a new file, which replaces whatever stood at the name
    Through, // a device or a FIFO named with -o (and -f): written through
};

// What -f may do to the entry at an output's name. A name the tool derived
// from the input's may hold a FIFO or a link to a device that someone else
// planted beside a private file: that entry is replaced, never written
// into, as gzip does. Only an output the user named with -o is written
// through (-o /dev/null).
TExisting ExistingRule(const Options& o)
{
    if (!o.Force)
        return TExisting::Refuse;
    return o.Output ? TExisting::Replace : TExisting::ReplaceAny;
}

// Where stream mode writes: standard output, a device or FIFO written
// through, or a new file that is written beside its name and renamed into
// place by Commit. Without Commit the new file is deleted.
class StreamOutput {
public:
    StreamOutput(const std::string& arg, TSink sink, TExisting existing) : FTarget(arg), FExisting(existing)
    {
        if (sink == TSink::Stdout) {
            FStream = std::make_unique<TFdStream>(STDOUT_FILENO, "stdout");
            return;
        }
        if (sink == TSink::Through) {
            auto through = std::make_unique<TThroughStream>(arg);
            FThrough = through.get();
            FStream = std::move(through);
            return;
        }
        FFd = FileCreateBeside(arg, FTemp, existing);
        if (FFd < 0)
            throw FileError(arg, std::string("cannot create it") + Reason(LastFileFailure().Error) +
                                     "; check that its folder exists and is writable");
        FStream = std::make_unique<TFdStream>(FFd, arg);
    }

    ~StreamOutput()
    {
        FStream.reset();
        if (FFd > 0)
            FileClose(FFd);
        if (!FTemp.empty())
            DeleteFile(FTemp);
    }

    StreamOutput(const StreamOutput&) = delete;
    StreamOutput& operator=(const StreamOutput&) = delete;

    TStream& Stream() { return *FStream; }

    // `mode`: the permission bits the new file takes (negative: a plain
    // create's).
    void Commit(int mode)
    {
        if (FThrough && !FThrough->Finish())
            throw FileError(FTarget, "cannot write it" + Reason(LastFileFailure().Error));
        if (FTemp.empty())
            return;
        const THandle fd = FFd;
        FFd = -1;
        const std::string temp = std::move(FTemp);
        FTemp.clear();
        if (!FileCommit(fd, temp, FTarget, FExisting, mode))
            throw CommitError(FTarget);
    }

    static FileError CommitError(const std::string& target)
    {
        const int err = LastFileFailure().Error;
        if (err == EEXIST)
            return FileError(target, "appeared while it was being written, and is kept" + Reason(err) +
                                         "; use -f to replace it");
        return FileError(target, "cannot put it in place" + Reason(err) + "; check the folder's permissions");
    }

private:
    std::string FTarget;
    TExisting FExisting;
    std::string FTemp;
    THandle FFd = -1;
    TThroughStream* FThrough = nullptr;
    std::unique_ptr<TStream> FStream;
};

// Refuses an output that would destroy something: a directory or the input
// itself (always), or without -f anything at all that stands at its name,
// even a dangling link. Tells where the output goes.
TSink CheckOutput(const std::string& input, const std::string& output, const Options& o)
{
    const bool force = o.Force;
    struct stat entry {};
    if (::lstat(output.c_str(), &entry) != 0)
        return TSink::File; // whatever is wrong, creating it says so with a reason
    struct stat target = entry;
    if (S_ISLNK(entry.st_mode) && ::stat(output.c_str(), &target) != 0)
        target = entry;
    if (S_ISDIR(target.st_mode) && !(force && S_ISLNK(entry.st_mode)))
        throw FileError(output, "is a directory; name a file as the output");
    struct stat in {};
    if (input != "-" && ::stat(input.c_str(), &in) == 0 && in.st_dev == target.st_dev && in.st_ino == target.st_ino)
        throw FileError(output, "is the input itself; name another output");
    if (!force)
        throw FileError(output, "already exists; use -f to replace it");
    return ExistingRule(o) == TExisting::Replace && FileWritesThrough(output) ? TSink::Through : TSink::File;
}

void RefuseTerminal(bool force)
{
    if (!force && ::isatty(STDOUT_FILENO) == 1)
        throw FileError("stdout", "is a terminal, and packed data is not meant for one; "
                                  "redirect it to a file or a pipe, or use -f");
}

// The size of the regular file an argument names (or standard input holds),
// else -1.
std::int64_t RegularSize(const std::string& arg)
{
    struct stat st {};
    const int status = arg == "-" ? ::fstat(STDIN_FILENO, &st) : ::stat(arg.c_str(), &st);
    return status == 0 && S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) : -1;
}

// An input of 0 bytes gets the same words from unpack, cat, test and info,
// before any output is made when it is a file, after the first read when
// it is a pipe.
void RefuseEmpty(const std::string& input)
{
    if (RegularSize(input) == 0)
        throw EmptyInputError(InputName(input));
}

template <class Operation> std::int64_t Unpacking(const std::string& input, const TFdStream& source, Operation&& operation)
{
    try {
        return operation();
    } catch (const Exception&) {
        if (source.Moved() == 0)
            throw EmptyInputError(InputName(input));
        throw;
    }
}

// Runs the work on one file. A failure is reported and makes the result
// false; an interruption passes on, after the work has cleaned up.
template <class Work> bool Guarded(const std::string& input, Work&& work)
{
    ClearFileFailure();
    try {
        work();
        return true;
    } catch (const Interrupted&) {
        throw;
    } catch (const FileError& e) {
        Report(e.what());
    } catch (const Exception& e) {
        Report(ComponentFailure(e.Message(), input));
    } catch (const std::bad_alloc&) {
        Report(InputName(input) + ": out of memory");
    } catch (const std::exception& e) {
        Report(InputName(input) + ": " + e.what());
    }
    return false;
}

// ---------------------------------------------------------------- pack and unpack

struct Job {
    std::string Input;
    std::string Output; // "-": standard output
};

// The same folder entry for two names: the folder resolved, the last part
// as it is.
std::string EntryKey(const std::string& path)
{
    namespace fs = std::filesystem;
    const fs::path p(path);
    fs::path folder = p.parent_path();
    if (folder.empty())
        folder = ".";
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(folder, ec);
    if (ec)
        resolved = fs::absolute(folder, ec).lexically_normal();
    return (resolved / p.filename()).string();
}

// Every input with its output: -c, -o, or the name the core's rule gives.
// Outputs that would share a name, an output that is another input of the
// call, standard input taken twice and several packed files on standard
// output are refused here, before any work.
std::vector<Job> PlanJobs(const Options& o, bool packing)
{
    std::vector<Job> jobs;
    for (const auto& input : o.Files) {
        std::string output;
        if (o.ToStdout)
            output = "-";
        else if (o.Output)
            output = *o.Output;
        else if (input == "-")
            output = "-";
        else
            output = packing ? PackedFileName(input) : UnpackedFileName(input);
        jobs.push_back({input, output});
    }

    std::map<std::string, std::string> inputs; // key -> the input's name
    int fromStdin = 0;
    for (const auto& j : jobs) {
        if (j.Input == "-")
            ++fromStdin;
        else
            inputs.emplace(EntryKey(j.Input), j.Input);
    }
    if (fromStdin > 1)
        throw FileError("stdin", "is given more than once; it can be read only once");
    std::map<std::string, std::string> outputs; // key -> the input that writes it
    int toStdout = 0;
    for (const auto& j : jobs) {
        if (j.Output == "-") {
            if (packing && ++toStdout > 1)
                throw FileError("stdout", "would hold several packed files, which cannot be told apart when "
                                          "unpacked; pack them one at a time");
            continue;
        }
        const std::string key = EntryKey(j.Output);
        const auto [it, fresh] = outputs.emplace(key, j.Input);
        if (!fresh)
            throw FileError(j.Output, "would be written for both " + it->second + " and " + j.Input +
                                          "; nothing was done (handle them in two calls, or give -o)");
        const auto in = inputs.find(key);
        if (in != inputs.end() && in->second != j.Input)
            throw FileError(j.Output, "is the output of " + j.Input + " and also an input of this call; "
                                      "nothing was done");
    }
    return jobs;
}

// Runs each job; a refused plan does nothing at all.
template <class One> int RunJobs(const Options& o, bool packing, One&& one)
{
    std::vector<Job> jobs;
    try {
        jobs = PlanJobs(o, packing);
    } catch (const FileError& e) {
        Report(e.what());
        return 1;
    }
    bool ok = true;
    for (const auto& job : jobs)
        ok &= Guarded(job.Input, [&] { one(job.Input, job.Output, o); });
    return ok ? 0 : 1;
}

// Checks the input, then the output; tells where the output goes.
TSink Prepare(const Named& in, const std::string& input, const std::string& output, const Options& o)
{
    if (in.Directory())
        throw FileError(input, "is a directory; give a file");
    if (output == "-")
        return TSink::Stdout;
    // A missing input goes on to the component, which reports it in its own
    // words before it creates anything.
    if (in.IsNamed && !in.Found)
        return TSink::File;
    return CheckOutput(input, output, o);
}

// File mode: the component reads and writes the files itself, writes the
// output beside its name, gives it the input's metadata and renames it into
// place, or deletes it when anything fails.
template <class Operation>
std::int64_t InFileMode(TCliPacker& packer, const Named& in, const std::string& input, const std::string& output,
                        const Options& o, Operation&& operation)
{
    packer.UseFiles(input, output);
    packer.SetExistingOutput(ExistingRule(o));
    TProgressBar bar(packer, input, in.Found ? in.St.st_size : -1, ProgressWanted(o.Quiet));
    try {
        return operation();
    } catch (const Exception&) {
        // A file that appeared at the output's name meanwhile: the same
        // words as in stream mode, whatever the input.
        const TFileFailure failure = LastFileFailure();
        if (failure.Error == EEXIST && failure.Name == output)
            throw StreamOutput::CommitError(output);
        throw;
    }
}

template <class Operation>
std::int64_t InStreamMode(TCliPacker& packer, TSink sink, bool needSize, const std::string& input,
                          const std::string& output, const Options& o, Operation&& operation)
{
    StreamInput source = OpenStreamInput(input, needSize);
    StreamOutput out(output, sink, ExistingRule(o));
    packer.UseStreams(*source.Stream, out.Stream());
    std::int64_t result = 0;
    {
        TProgressBar bar(packer, InputName(input), source.Size, ProgressWanted(o.Quiet, sink == TSink::Stdout));
        result = needSize ? operation() : Unpacking(input, *source.Stream, operation);
    }
    // Only a pipe, a FIFO or a device is read in stream mode while a new file
    // is written: no metadata worth passing on, so a plain create's mode.
    out.Commit(-1);
    return result;
}

void PackOne(const std::string& input, const std::string& output, const Options& o)
{
    const Named in(input);
    if (in.Regular() && in.St.st_size > MaxInputSize)
        throw TooLargeError(input);
    const TSink sink = Prepare(in, input, output, o);
    if (sink == TSink::Stdout)
        RefuseTerminal(o.Force);

    TCliPacker packer;
    packer.SetCompressMode(o.Mode);
    packer.SetLevel(o.Level);
    packer.SetWriteChecksum(o.Checksum);
    if (o.Threshold)
        packer.SetThreshold(*o.Threshold);
    packer.SetThreads(o.Threads);

    const std::int64_t sizeBefore = RegularSize(input);
    const auto compress = [&] {
        try {
            return static_cast<std::int64_t>(packer.Compress());
        } catch (const Exception&) {
            // The size went into the header first; a file that grew or
            // shrank meanwhile fails the run, and that is what to say.
            const std::int64_t now = RegularSize(input);
            if (sizeBefore >= 0 && now >= 0 && now != sizeBefore)
                throw FileError(InputName(input), "changed size while it was read (" + std::to_string(sizeBefore) +
                                                      " bytes, then " + std::to_string(now) +
                                                      "); nothing was written; pack it again once it is complete");
            throw;
        }
    };
    const std::int64_t packed = in.ForFileMode() && sink == TSink::File
                                    ? InFileMode(packer, in, input, output, o, compress)
                                    : InStreamMode(packer, sink, true, input, output, o, compress);
    if (o.Verbose)
        std::fprintf(stderr, "%s: %lld -> %lld bytes, %s (%s), to %s\n", InputName(input).c_str(),
                     static_cast<long long>(packer.BytesIn()), static_cast<long long>(packed),
                     Percent(packed, packer.BytesIn()).c_str(), packer.CodecOut(), OutputName(output).c_str());
}

void UnpackOne(const std::string& input, const std::string& output, const Options& o)
{
    const Named in(input);
    const TSink sink = Prepare(in, input, output, o);

    RefuseEmpty(input);
    TCliPacker packer;
    packer.SetThreads(o.Threads);
    const auto decompress = [&] { return static_cast<std::int64_t>(packer.Decompress()); };
    // Unpacking reads straight through: no size and no seeking needed, so a
    // pipe is read as it comes, in constant memory.
    const std::int64_t unpacked = in.ForFileMode() && sink == TSink::File
                                      ? InFileMode(packer, in, input, output, o, decompress)
                                      : InStreamMode(packer, sink, false, input, output, o, decompress);
    if (o.Verbose)
        std::fprintf(stderr, "%s: %lld -> %lld bytes (%s), to %s\n", InputName(input).c_str(),
                     static_cast<long long>(packer.BytesIn()), static_cast<long long>(unpacked), packer.CodecIn(),
                     OutputName(output).c_str());
}

// ---------------------------------------------------------------- info

struct Header {
    std::string Codec;
    std::int64_t Unpacked = 0;
    std::int64_t Packed = 0;
    std::int32_t Streams = 0;
    std::int32_t Verified = 0; // streams whose checksum matched
};

// The header's bytes, already read, then the rest of the input.
class TReplayStream final : public TStream {
public:
    TReplayStream(const std::uint8_t* head, std::int32_t count, TStream& rest)
        : FHead(head, head + count), FRest(rest)
    {
    }

    std::int32_t Read(void* buffer, std::int32_t count) override
    {
        auto* to = static_cast<std::uint8_t*>(buffer);
        const auto n = static_cast<std::int32_t>(std::min<std::size_t>(FHead.size() - FAt, std::max(count, 0)));
        std::memcpy(to, FHead.data() + FAt, static_cast<std::size_t>(n));
        FAt += static_cast<std::size_t>(n);
        if (n == count)
            return n;
        const std::int32_t more = FRest.Read(to + n, count - n);
        return more < 0 ? (n > 0 ? n : more) : n + more;
    }
    std::int32_t Write(const void*, std::int32_t) override { return -1; }
    // Only the current position can be had: the component asks no more.
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override
    {
        return offset == 0 && origin == TSeekOrigin::soCurrent ? 0 : -1;
    }

private:
    std::vector<std::uint8_t> FHead;
    std::size_t FAt = 0;
    TStream& FRest;
};

// The header, checked first with plain words for what is no packed file at
// all; then the whole input unpacked into nothing, which tells whether the
// checksums match.
Header Inspect(const std::string& arg, const Options& o)
{
    StreamInput in = OpenStreamInput(arg, false);
    const std::string name = InputName(arg);
    std::uint8_t field[PackedHeaderSize];
    const std::int32_t n = in.Stream->Read(field, PackedHeaderSize);
    if (n < 0)
        throw FileError(name, "cannot read it" + Reason(LastFileFailure().Error));
    if (n == 0)
        throw EmptyInputError(name);
    TPackedHeader header;
    const THeaderStatus status = ParsePackedHeader(std::span<const std::uint8_t>(field, static_cast<std::size_t>(n)), header);
    if (status != THeaderStatus::Ok)
        throw FileError(name, HeaderStatusText(status));

    TReplayStream whole(field, n, *in.Stream);
    TNullStream nothing;
    TCliPacker packer;
    packer.SetThreads(o.Threads);
    packer.UseStreams(whole, nothing);
    packer.Decompress();

    Header h;
    h.Codec = CodecName(header.Magic);
    h.Unpacked = packer.BytesOut();
    h.Packed = in.Size >= 0 ? in.Size : packer.BytesIn();
    h.Streams = packer.StreamsRead();
    h.Verified = packer.StreamsVerified();
    return h;
}

// info's word for what was checked.
const char* CheckWord(const Header& h)
{
    return h.Verified == h.Streams ? "verified" : h.Verified == 0 ? "decoded" : "partly";
}

// cat and test: every stream of `input` through `packer` into `to`, with
// the progress bar; gives the unpacked size. `toStdout`: the data goes to
// standard output, so the bar keeps off a terminal that shows it.
std::int64_t UnpackTo(const std::string& input, const Options& o, TCliPacker& packer, TStream& to, bool toStdout)
{
    if (Named(input).Directory())
        throw FileError(input, "is a directory; give a file");
    RefuseEmpty(input);
    StreamInput source = OpenStreamInput(input, false);
    packer.SetThreads(o.Threads);
    packer.UseStreams(*source.Stream, to);
    TProgressBar bar(packer, InputName(input), source.Size, ProgressWanted(o.Quiet, toStdout));
    return Unpacking(input, *source.Stream, [&] { return packer.Decompress(); });
}

} // namespace

int Pack(const Options& o)
{
    if (o.Threshold && o.Mode != TCompressMode::Auto && !o.Quiet)
        Report("warning: --threshold only matters with -m auto; ignored");
    return RunJobs(o, true, PackOne);
}

int Unpack(const Options& o)
{
    return RunJobs(o, false, UnpackOne);
}

int Cat(const Options& o)
{
    TFdStream out(STDOUT_FILENO, "stdout");
    bool ok = true;
    for (const auto& input : o.Files) {
        ok &= Guarded(input, [&] {
            TCliPacker packer;
            const std::int64_t unpacked = UnpackTo(input, o, packer, out, true);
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
        ok &= Guarded(input, [&] {
            TNullStream nothing;
            TCliPacker packer;
            const std::int64_t unpacked = UnpackTo(input, o, packer, nothing, false);
            const std::string check = packer.CheckText();
            if (o.Verbose)
                std::printf("%s: OK, %s (%s, %lld -> %lld bytes)\n", InputName(input).c_str(), check.c_str(),
                            packer.CodecIn(), static_cast<long long>(packer.BytesIn()),
                            static_cast<long long>(unpacked));
            else if (!o.Quiet)
                std::printf("%s: OK, %s\n", InputName(input).c_str(), check.c_str());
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
        std::printf("%-9s %12s %12s %7s  %-8s  %s\n", "codec", "unpacked", "packed", "ratio", "check", "name");
    for (const auto& input : o.Files) {
        std::string failure;
        Header h;
        try {
            if (Named(input).Directory())
                throw FileError(input, "is a directory; give a file");
            h = Inspect(input, o);
        } catch (const Interrupted&) {
            throw;
        } catch (const FileError& e) {
            failure = e.what();
        } catch (const Exception& e) {
            failure = ComponentFailure(e.Message(), input);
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
                            {"ratio", ratio},
                            {"check", CheckWord(h)},
                            {"streams", h.Streams}});
        } else {
            std::printf("%-9s %12lld %12lld %7s  %-8s  %s\n", h.Codec.c_str(), static_cast<long long>(h.Unpacked),
                        static_cast<long long>(h.Packed), Percent(h.Packed, h.Unpacked).c_str(), CheckWord(h),
                        input.c_str());
        }
    }
    // Names are bytes; JSON is UTF-8. Bytes that are not UTF-8 become
    // U+FFFD, so one odd name never costs the others their rows.
    if (o.Json)
        std::printf("%s\n", rows.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    return FinishStdout(ok ? 0 : 1);
}

int Advise(const Options& o)
{
    const std::string& input = o.Files.at(0);
    TCliPacker packer;
    if (o.Threshold)
        packer.SetThreshold(*o.Threshold);
    TCompressMode advice = TCompressMode::Good;
    const bool ok = Guarded(input, [&] {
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
