// Runs the built zarvopak as a separate process, as a user or a script
// would: arguments, a working folder, standard input from a file, a pipe or
// a descriptor, standard output and error captured (or sent to a descriptor,
// such as a pipe to the next process or a terminal).
#pragma once

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace zarvo::test {

inline std::string DataFile(const std::string& name)
{
    return std::string(ZP_TEST_DATA) + "/" + name;
}

inline std::string ReadText(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline void WriteText(const std::string& path, const std::string& data)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(data.data(), static_cast<std::streamsize>(data.size()));
}

inline bool Exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Whether the whole `text` matches `pattern`, where "*" stands for any run
// of characters and "%d" for one or more digits; everything else is itself.
// (Simpler than std::regex, whose instantiations GCC 12 warns about under the
// sanitizers.)
inline bool Like(const std::string& text, const std::string& pattern)
{
    enum Kind { Char, Any, Digits };
    std::vector<std::pair<Kind, char>> tokens;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '*')
            tokens.emplace_back(Any, 0);
        else if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 'd')
            tokens.emplace_back(Digits, 0), ++i;
        else
            tokens.emplace_back(Char, pattern[i]);
    }
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // can[j]: the tokens so far can end just before text[j].
    std::vector<char> can(text.size() + 1, 0);
    can[0] = 1;
    for (const auto& [kind, ch] : tokens) {
        std::vector<char> next(text.size() + 1, 0);
        for (std::size_t j = 0; j <= text.size(); ++j) {
            if (kind == Any)
                next[j] = can[j] || (j > 0 && next[j - 1]);
            else if (kind == Char)
                next[j] = j > 0 && can[j - 1] && text[j - 1] == ch;
            else
                next[j] = j > 0 && digit(text[j - 1]) && (can[j - 1] || next[j - 1]);
        }
        can = std::move(next);
    }
    return can[text.size()];
}

struct RunResult {
    int Status = -1; // exit status, or -1 when killed by a signal
    int Signal = 0;  // the signal that killed it
    std::string Out;
    std::string Err;
};

struct RunSpec {
    std::vector<std::string> Args; // after the program's name
    std::string Cwd;               // empty: the test's own
    std::vector<std::string> Env;  // NAME=VALUE, added to the test's environment
    std::string StdinFile;         // standard input from this file...
    bool StdinPipe = false;        // ...or from a pipe the test writes (Process::StdinFd)
    int StdinFd = -1;              // ...or this descriptor; else /dev/null
    int StdoutFd = -1;             // standard output to this descriptor; else captured
    int StderrFd = -1;             // standard error to this descriptor; else captured
    std::string Program = ZP_CLI;  // run by this name (a link to the tool, say)
};

// A running zarvopak.
class Process {
public:
    explicit Process(const RunSpec& run)
    {
        // A child that exits early must not kill the test through a write
        // into its standard input.
        std::signal(SIGPIPE, SIG_IGN);

        std::vector<std::string> argStrings{run.Program};
        argStrings.insert(argStrings.end(), run.Args.begin(), run.Args.end());
        std::vector<char*> argv;
        for (auto& a : argStrings)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> envStrings;
        for (char** e = environ; *e; ++e)
            envStrings.emplace_back(*e);
        envStrings.insert(envStrings.end(), run.Env.begin(), run.Env.end());
        std::vector<char*> envp;
        for (auto& e : envStrings)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        int in = -1;
        int pipeFds[2] = {-1, -1};
        if (!run.StdinFile.empty()) {
            in = ::open(run.StdinFile.c_str(), O_RDONLY | O_CLOEXEC);
            if (in < 0)
                throw std::runtime_error("cannot open " + run.StdinFile);
        } else if (run.StdinPipe) {
            if (::pipe2(pipeFds, O_CLOEXEC) != 0)
                throw std::runtime_error("pipe failed");
            in = pipeFds[0];
            FStdin = pipeFds[1];
        } else if (run.StdinFd >= 0) {
            in = run.StdinFd;
        } else {
            in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        }
        const int out = run.StdoutFd >= 0 ? run.StdoutFd : Capture(FOutName);
        const int err = run.StderrFd >= 0 ? run.StderrFd : Capture(FErrName);

        FPid = ::fork();
        if (FPid == 0) {
            // Only async-signal-safe calls from here to exec.
            ::dup2(in, 0);
            ::dup2(out, 1);
            ::dup2(err, 2);
            for (const int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP})
                std::signal(sig, SIG_DFL);
            if (!run.Cwd.empty() && ::chdir(run.Cwd.c_str()) != 0)
                ::_exit(126);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        if (!run.StdinFile.empty() || run.StdinPipe || run.StdinFd < 0)
            ::close(in);
        if (run.StdoutFd < 0)
            ::close(out);
        if (run.StderrFd < 0)
            ::close(err);
        if (FPid < 0)
            throw std::runtime_error("fork failed");
    }

    ~Process()
    {
        CloseStdin();
        if (FPid > 0 && !FDone) {
            ::kill(FPid, SIGKILL);
            int status = 0;
            ::waitpid(FPid, &status, 0);
        }
        for (const auto& name : {FOutName, FErrName})
            if (!name.empty())
                ::unlink(name.c_str());
    }

    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t Pid() const { return FPid; }
    int StdinFd() const { return FStdin; }

    void CloseStdin()
    {
        if (FStdin >= 0)
            ::close(FStdin);
        FStdin = -1;
    }

    // Writes all of `data` into the standard input pipe; false when the
    // process stopped reading.
    bool Feed(const std::string& data)
    {
        for (std::size_t done = 0; done < data.size();) {
            const ssize_t n = ::write(FStdin, data.data() + done, data.size() - done);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    bool Running()
    {
        if (FDone)
            return false;
        int status = 0;
        const pid_t r = ::waitpid(FPid, &status, WNOHANG);
        if (r == FPid) {
            Reap(status);
            return false;
        }
        return true;
    }

    void Kill(int sig) { ::kill(FPid, sig); }

    RunResult Wait()
    {
        CloseStdin();
        if (!FDone) {
            int status = 0;
            while (::waitpid(FPid, &status, 0) < 0 && errno == EINTR) {
            }
            Reap(status);
        }
        FResult.Out = FOutName.empty() ? "" : ReadText(FOutName);
        FResult.Err = FErrName.empty() ? "" : ReadText(FErrName);
        return FResult;
    }

private:
    static int Capture(std::string& name)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zarvopak-cli-XXXXXX").string();
        const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0)
            throw std::runtime_error("mkstemp failed");
        name = pattern;
        return fd;
    }

    void Reap(int status)
    {
        FDone = true;
        if (WIFEXITED(status)) {
            FResult.Status = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            FResult.Status = -1;
            FResult.Signal = WTERMSIG(status);
        }
    }

    pid_t FPid = -1;
    int FStdin = -1;
    bool FDone = false;
    std::string FOutName;
    std::string FErrName;
    RunResult FResult;
};

// Runs to the end; `input`, when given, arrives through a pipe.
inline RunResult Cli(RunSpec run, const std::optional<std::string>& input = std::nullopt)
{
    run.StdinPipe = input.has_value();
    Process p(run);
    if (input)
        p.Feed(*input); // output goes to files, so the child never blocks us
    return p.Wait();
}

inline RunResult Cli(std::vector<std::string> args, const std::optional<std::string>& input = std::nullopt)
{
    RunSpec run;
    run.Args = std::move(args);
    return Cli(std::move(run), input);
}

// A terminal for the child: the side it writes to, and ours to read.
class PseudoTerminal {
public:
    PseudoTerminal()
    {
        FMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (FMaster < 0 || ::grantpt(FMaster) != 0 || ::unlockpt(FMaster) != 0)
            throw std::runtime_error("no pseudo-terminal");
        FSlave = ::open(::ptsname(FMaster), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (FSlave < 0)
            throw std::runtime_error("cannot open the pseudo-terminal");
    }
    ~PseudoTerminal()
    {
        CloseSlave();
        ::close(FMaster);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    int Slave() const { return FSlave; }
    void CloseSlave()
    {
        if (FSlave >= 0)
            ::close(FSlave);
        FSlave = -1;
    }

    // What has arrived so far, waiting up to `ms` for the first of it.
    std::string ReadAvailable(int ms)
    {
        std::string got;
        struct pollfd p {FMaster, POLLIN, 0};
        while (::poll(&p, 1, got.empty() ? ms : 0) > 0 && (p.revents & POLLIN)) {
            char buf[4096];
            const ssize_t n = ::read(FMaster, buf, sizeof buf);
            if (n <= 0)
                break;
            got.append(buf, static_cast<std::size_t>(n));
        }
        return got;
    }

private:
    int FMaster = -1;
    int FSlave = -1;
};

// Exit status and standard error together, so a failing check shows why.
inline std::string Describe(const RunResult& r)
{
    return "status " + std::to_string(r.Status) + (r.Signal ? " signal " + std::to_string(r.Signal) : "") +
           ", stderr: " + r.Err;
}

} // namespace zarvo::test
