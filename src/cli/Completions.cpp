// zarvopak_completions SHELL FILE: writes zarvopak's completion script for
// bash, zsh or fish, from the option table that --help is made from. Run by
// the build; the scripts are installed with the tool.
#include "cli/OptionTable.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

using namespace zarvo::cli;

namespace {

// The help text on one line, for a shell's description.
std::string OneLine(const char* text)
{
    // Each newline becomes one blank, so the text keeps its length; any other control character
    // passes through unchanged.
    std::string s = text;
    for (auto& c : s)
        if (c == '\n')
            c = ' ';
    return s;
}

// Inside single quotes of any of the three shells.
std::string Quoted(const std::string& text)
{
    // Each single quote becomes '\'' (close the quote, an escaped quote, reopen it), so "don't"
    // turns into don'\''t. The result is only correct inside a pair of single quotes, which every
    // caller writes around it.
    std::string out;
    for (const char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out;
}

// Appends `word` to a blank-separated list.
void Add(std::string& list, const std::string& word, char separator = ' ')
{
    // The separator goes only between words: Add(list "", "-m") gives "-m", then Add(list,
    // "--mode") gives "-m --mode".
    if (!list.empty())
        list += separator;
    list += word;
}

// The option's spellings, blank-separated: "-m --mode".
std::string Spellings(const TOptionSpec& o)
{
    // An option with only a long spelling gives "--mode" with no leading blank, because Add puts
    // no separator before the first word.
    std::string out;
    if (o.Short)
        out += std::string("-") + o.Short;
    if (o.Long)
        Add(out, std::string("--") + o.Long);
    return out;
}

// "-m|--mode", for a case label of bash.
std::string CasePattern(const TOptionSpec& o)
{
    // This works because Spellings puts blanks only between spellings, never inside one.
    std::string pattern = Spellings(o);
    for (auto& c : pattern)
        if (c == ' ')
            c = '|';
    return pattern;
}

// Every spelling of each option whose command set shares a bit with `where`. It is called once per
// command with Bit(c.Command), and with AnyCommand for the case where no command is known.
std::string Words(TCommandSet where)
{
    std::string out;
    for (const auto& o : OptionTable())
        if (o.Commands & where)
            Add(out, Spellings(o));
    return out;
}

// Commands whose operands are packed files, so only *.ZarvoPak is offered.
bool ReadsPacked(TCommand c)
{
    return c == TCommand::Unpack || c == TCommand::Cat || c == TCommand::Test || c == TCommand::Info;
}

// The words that name those commands, as a bash case pattern "unpack|cat|...".
std::string PackedReaders(char separator)
{
    // The words come in CommandTable order and are joined by `separator`, which is '|' for a shell
    // case pattern.
    std::string out;
    for (const auto& c : CommandTable())
        if (ReadsPacked(c.Command))
            Add(out, c.Word, separator);
    return out;
}

// The links to the tool and the command each stands for.
struct TLinkName {
    // Name is the name the tool is run under, and Word is the command word it stands for.
    const char* Name;
    const char* Word;
};
// All three scripts use these links: bash matches the basename of COMP_WORDS[0], zsh lists them on
// #compdef and tests $service, and fish completes only packed files for them.
constexpr TLinkName LinkNames[] = {{"unzarvopak", "unpack"}, {"zarvocat", "cat"}};

// "*.ZarvoPak" in any case, as the tool recognises the suffix.
constexpr const char* PackedGlobBash = "*.[Zz][Aa][Rr][Vv][Oo][Pp][Aa][Kk]";

// These are offered as the first operand, alongside files, while no command word has been typed.
std::string CommandWords()
{
    std::string out;
    for (const auto& c : CommandTable())
        Add(out, c.Word);
    return out;
}

// The script decides in order. First, a previous word that takes a value settles the completion.
// Next, the link name, then the earlier words, fix the command. A word starting with '-' then gets
// that command's options, and any other word gets files.
void Bash(std::ostream& out)
{
    out << "# bash completion for zarvopak -*- shell-script -*-\n"
           "_zarvopak()\n"
           "{\n"
           "    local cur=\"${COMP_WORDS[COMP_CWORD]}\" prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n"
           "    case \"$prev\" in\n";
    // Only options that take a value get a case on $prev. The word after such an option completes
    // to its choices, to files for the output option, or to nothing.
    for (const auto& o : OptionTable()) {
        if (!o.Value)
            continue;
        const std::string pattern = CasePattern(o);
        out << "        " << pattern << ")\n";
        if (o.Choices)
            out << "            COMPREPLY=($(compgen -W '" << o.Choices << "' -- \"$cur\"))\n";
        else if (o.Id == TOptionId::Output)
            out << "            COMPREPLY=($(compgen -f -- \"$cur\"))\n";
        else
            out << "            COMPREPLY=()\n";
        out << "            return ;;\n";
    }
    out << "    esac\n"
           "    local i command=\n"
           "    case \"${COMP_WORDS[0]##*/}\" in\n";
    for (const auto& link : LinkNames)
        out << "        " << link.Name << ") command=" << link.Word << " ;;\n";
    // The scan stops at the first command word, which replaces any command set by the link name.
    // An option that selects a command sets it without stopping the scan, so a later match
    // replaces it.
    out << "    esac\n"
           "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
           "        case \"${COMP_WORDS[i]}\" in\n";
    for (const auto& c : CommandTable())
        out << "            " << c.Word << ") command=" << c.Word << "; break ;;\n";
    for (const auto& o : OptionTable()) {
        if (o.Selects == TCommand::None)
            continue;
        const std::string pattern = CasePattern(o);
        out << "            " << pattern << ") command=" << FindCommand(o.Selects)->Word << " ;;\n";
    }
    out << "        esac\n"
           "    done\n"
           "    if [[ $cur == -* ]]; then\n"
           "        local options\n"
           "        case \"$command\" in\n";
    for (const auto& c : CommandTable())
        out << "            " << c.Word << ") options='" << Words(Bit(c.Command)) << "' ;;\n";
    // With no command known, the options of every command are offered.
    out << "            *) options='" << Words(AnyCommand) << "' ;;\n"
        << "        esac\n"
           "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
           "        return\n"
           "    fi\n"
           "    case \"$command\" in\n"
           "        \"\")\n"
           "            # Without a command word a file is packed.\n"
           "            COMPREPLY=($(compgen -W '"
        << CommandWords()
        << "' -- \"$cur\") $(compgen -f -- \"$cur\")) ;;\n"
           "        "
        << PackedReaders('|')
        << ")\n"
           "            COMPREPLY=($(compgen -f -X '!"
        << PackedGlobBash
        << "' -- \"$cur\") $(compgen -d -- \"$cur\")) ;;\n"
           "        *)\n"
           "            COMPREPLY=($(compgen -f -- \"$cur\")) ;;\n"
           "    esac\n"
           "}\n"
           "complete -o filenames -F _zarvopak zarvopak";
    // The same function is registered for the tool and for each link name.
    for (const auto& link : LinkNames)
        out << " " << link.Name;
    out << "\n";
}

void Zsh(std::ostream& out)
{
    out << "#compdef zarvopak";
    for (const auto& link : LinkNames)
        out << " " << link.Name;
    out << "\n"
           "# zsh completion for zarvopak\n"
           "_zarvopak() {\n"
           "  local -a commands\n"
           "  commands=(\n";
    for (const auto& c : CommandTable())
        out << "    '" << c.Word << ":" << Quoted(OneLine(c.Help)) << "'\n";
    out << "  )\n"
           "  local state\n"
           "  _arguments -s -S \\\n";
    // Each option becomes one _arguments spec. Square brackets in its help turn into parentheses
    // because brackets delimit the description inside the spec.
    for (const auto& o : OptionTable()) {
        std::string help = OneLine(o.Help);
        for (auto& c : help)
            if (c == '[' || c == ']')
                c = c == '[' ? '(' : ')';
        // For a value "N" the tail is ":N:" followed by "(choices)", by _files for the output
        // option, or by a blank for no completion. It is empty for a plain flag.
        const std::string tail = o.Value ? std::string(":") + o.Value + ":" +
                                               (o.Choices ? std::string("(") + o.Choices + ")"
                                                          : o.Id == TOptionId::Output ? "_files" : " ")
                                         : "";
        out << "    ";
        // The exclusion list '(-m --mode)' stops either spelling from being offered once one is
        // present. The braces expand into two specs, where '+' lets a short option's value be
        // attached or follow, and '=' lets a long option's value follow '=' or come as the next
        // word.
        if (o.Short && o.Long)
            out << "'(-" << o.Short << " --" << o.Long << ")'{-" << o.Short << (o.Value ? "+" : "") << ",--"
                << o.Long << (o.Value ? "=" : "") << "}";
        else if (o.Short)
            out << "'-" << o.Short << (o.Value ? "+" : "") << "'";
        else
            out << "'--" << o.Long << (o.Value ? "=" : "") << "'";
        out << "'[" << Quoted(help) << "]" << Quoted(tail) << "' \\\n";
    }
    // '*::' narrows $words to the operands, so words[1] below is the first operand and CURRENT > 1
    // means a word after it.
    out << "    '*:: :->operands'\n"
           "  if [[ $state == operands ]]; then\n"
           "    local packed=\n"
           "    case $service in\n";
    for (const auto& link : LinkNames)
        out << "      " << link.Name << ") packed=1 ;;\n";
    out << "    esac\n"
           "    case ${words[1]} in\n"
           "      "
        << PackedReaders('|')
        << ") (( CURRENT > 1 )) && packed=1 ;;\n"
           "    esac\n";
    // An option that stands for a packed-reading command also restricts the operands to packed
    // files once opt_args shows either of its spellings.
    for (const auto& o : OptionTable()) {
        if (!ReadsPacked(o.Selects))
            continue;
        out << "    (( ${+opt_args[-" << o.Short << "]} || ${+opt_args[--" << o.Long << "]} )) && packed=1\n";
    }
    // (#i) matches the suffix in any case and (-.) keeps regular files, following symlinks.
    // Command words are offered only for the first operand.
    out << "    if [[ -n $packed ]]; then\n"
           "      _files -g '*.(#i)zarvopak(-.)'\n"
           "    else\n"
           "      (( CURRENT == 1 )) && _describe -t commands 'zarvopak command' commands\n"
           "      _files\n"
           "    fi\n"
           "  fi\n"
           "}\n"
           "_zarvopak \"$@\"\n";
}

void Fish(std::ostream& out)
{
    out << "# fish completion for zarvopak\n";
    for (const auto& c : CommandTable())
        out << "complete -c zarvopak -n __fish_use_subcommand -a " << c.Word << " -d '" << Quoted(OneLine(c.Help))
            << "'\n";
    // Every option is offered whatever command has been typed.
    for (const auto& o : OptionTable()) {
        out << "complete -c zarvopak";
        if (o.Short)
            out << " -s " << o.Short;
        if (o.Long)
            out << " -l " << o.Long;
        // -x takes a value and offers no files, while -r -F takes a value and offers files.
        if (o.Choices)
            out << " -x -a '" << o.Choices << "'";
        else if (o.Id == TOptionId::Output)
            out << " -r -F";
        else if (o.Value)
            out << " -x";
        out << " -d '" << Quoted(OneLine(o.Help)) << "'\n";
    }
    // After a command or flag that reads packed files, only those.
    std::string readers;
    std::string flags;
    // The conditions contain blanks, so they are joined with ';' and split again below. Each one
    // gets its own complete line, so any one of them offers packed files.
    for (const auto& o : OptionTable())
        if (ReadsPacked(o.Selects))
            Add(flags, std::string("__fish_contains_opt -s ") + o.Short + " " + o.Long, ';');
    for (const auto& c : CommandTable())
        if (ReadsPacked(c.Command))
            Add(readers, c.Word);
    // -k keeps the suffix completion's own order, and -x suppresses plain file completion.
    const std::string packedFiles = " -k -x -a '(__fish_complete_suffix .ZarvoPak)'";
    out << "complete -c zarvopak -n '__fish_seen_subcommand_from " << readers << "'" << packedFiles << "\n";
    std::size_t start = 0;
    while (start < flags.size()) {
        // On the last piece find returns npos; substr clamps the length to the end, and then the
        // loop breaks.
        const auto end = flags.find(';', start);
        out << "complete -c zarvopak -n '" << flags.substr(start, end - start) << "'" << packedFiles << "\n";
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    for (const auto& link : LinkNames)
        out << "complete -c " << link.Name << packedFiles << "\n";
}

} // namespace

// The text is built in memory before FILE is opened, so a bad shell name leaves FILE untouched.
// The exit status is 2 for usage errors and 1 when the stream reports a failure.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: zarvopak_completions bash|zsh|fish FILE\n");
        return 2;
    }
    const std::string shell = argv[1];
    std::ostringstream text;
    if (shell == "bash")
        Bash(text);
    else if (shell == "zsh")
        Zsh(text);
    else if (shell == "fish")
        Fish(text);
    else {
        std::fprintf(stderr, "zarvopak_completions: unknown shell '%s'\n", argv[1]);
        return 2;
    }
    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file << text.str();
    return file.good() ? 0 : 1;
}
