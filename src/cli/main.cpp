// zarvopak: the command-line packer, a thin client of the component Tlzrw1.
// It turns arguments into component runs and the component's exceptions into
// messages and exit statuses: 0 success, 1 a file failed, 2 usage error,
// 128 + N after signal N.
#include "cli/Commands.h"
#include "cli/Help.h"
#include "cli/Interrupt.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <string>
#include <thread>

using namespace zarvo;
using namespace zarvo::cli;

namespace {

constexpr int ExitUsage = 2;

constexpr std::array Commands = {"pack", "unpack", "cat", "test", "info", "advise"};

int UsageError(const std::string& what)
{
    std::fprintf(stderr, "zarvopak: %s\n%s", what.c_str(), UsageText());
    return ExitUsage;
}

// The first argument that is not an option, or "" when there is none.
std::string FirstWord(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--")
            return i + 1 < argc ? argv[i + 1] : "";
        if (arg.empty() || arg[0] != '-' || arg == "-")
            return arg;
    }
    return "";
}

TCompressMode ModeOf(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    if (text == "fast")
        return TCompressMode::Fast;
    if (text == "auto")
        return TCompressMode::Auto;
    return TCompressMode::Good;
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    std::string mode = "good";
    std::int32_t threshold = 40;

    CLI::App app{"Pack and unpack text files in the .ZarvoPak format.", "zarvopak"};
    app.set_help_flag("-h,--help");
    app.set_version_flag("-V,--version", VersionText());
    app.require_subcommand(1, 1);
    // -v and -q may stand before or after the command.
    app.fallthrough();
    app.add_flag("-v,--verbose", o.Verbose);
    app.add_flag("-q,--quiet", o.Quiet);

    auto* pack = app.add_subcommand("pack", "Pack INPUT into OUTPUT");
    pack->add_option("-m,--mode", mode)->check(CLI::IsMember({"good", "fast", "auto"}, CLI::ignore_case));
    auto* packThreshold = pack->add_option("-t,--threshold", threshold);
    std::int32_t threads = 0;
    pack->add_option("-T,--threads", threads)->check(CLI::Range(0, 64));
    pack->add_flag("-f,--force", o.Force);
    pack->add_flag("-e,--each", o.Each);
    pack->add_option("FILE", o.Files)->required();

    auto* unpack = app.add_subcommand("unpack", "Unpack INPUT into OUTPUT");
    unpack->add_flag("-f,--force", o.Force);
    unpack->add_flag("-e,--each", o.Each);
    unpack->add_option("FILE", o.Files)->required();

    auto* cat = app.add_subcommand("cat", "Unpack each FILE to standard output");
    cat->add_option("FILE", o.Files)->required();

    auto* test = app.add_subcommand("test", "Report whether each FILE is sound");
    test->add_option("FILE", o.Files)->required();

    auto* info = app.add_subcommand("info", "Show codec, sizes and ratio of each FILE");
    info->add_flag("--json", o.Json);
    info->add_option("FILE", o.Files)->required();

    auto* advise = app.add_subcommand("advise", "Print the advised mode for FILE");
    auto* adviseThreshold = advise->add_option("-t,--threshold", threshold);
    advise->add_option("FILE", o.Files)->required()->expected(1);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(HelpText(), stdout);
        return 0;
    } catch (const CLI::CallForAllHelp&) {
        std::fputs(HelpText(), stdout);
        return 0;
    } catch (const CLI::CallForVersion&) {
        std::fputs(VersionText().c_str(), stdout);
        return 0;
    } catch (const CLI::ParseError& e) {
        const std::string word = FirstWord(argc, argv);
        if (word.empty())
            return UsageError("no command given");
        if (std::find(Commands.begin(), Commands.end(), word) == Commands.end())
            return UsageError("unknown command '" + word + "'");
        return UsageError(e.what());
    }

    o.Mode = ModeOf(mode);
    o.Threads = threads > 0 ? threads : static_cast<std::int32_t>(std::max(1u, std::thread::hardware_concurrency()));
    if (packThreshold->count() > 0 || adviseThreshold->count() > 0)
        o.Threshold = threshold;

    const std::string command = app.get_subcommands().front()->get_name();
    if ((command == "pack" || command == "unpack") && !o.Each && o.Files.size() > 2)
        return UsageError(command + " takes INPUT [OUTPUT]; to " + command + " several files give -e");
    if (o.Verbose && o.Quiet)
        return UsageError("-v and -q exclude each other");

    InstallInterruptHandlers();
    try {
        int status = 0;
        if (command == "pack")
            status = Pack(o);
        else if (command == "unpack")
            status = Unpack(o);
        else if (command == "cat")
            status = Cat(o);
        else if (command == "test")
            status = Test(o);
        else if (command == "info")
            status = Info(o);
        else
            status = Advise(o);
        // A signal that came after the last file was done still ends the run
        // as an interruption.
        if (const int sig = PendingSignal())
            return 128 + sig;
        return status;
    } catch (const Interrupted& i) {
        return 128 + i.Signal;
    }
}
