#include "cli/Help.h"

namespace zarvo::cli {

const char* HelpText()
{
    return R"(Usage: zarvopak COMMAND [OPTIONS] FILE...
Pack and unpack text files in the .ZarvoPak format of ZarvoPaker.

Commands:
  pack [-m MODE] [-t PERCENT] [-T N] [-f] INPUT [OUTPUT]
  pack [-m MODE] [-t PERCENT] [-T N] [-f] -e FILE...
        Pack INPUT into OUTPUT; by default OUTPUT is INPUT with its extension
        replaced by .ZarvoPak (appended when it has none).
  unpack [-f] INPUT [OUTPUT]
  unpack [-f] -e FILE...
        Unpack INPUT into OUTPUT; by default OUTPUT is INPUT with .ZarvoPak
        replaced by .txt (appended when it does not end so).
  cat FILE...
        Unpack each FILE to standard output.
  test FILE...
        Unpack each FILE into nothing and report whether it is sound.
  info [--json] FILE...
        Show the codec, unpacked size, packed size and ratio of each FILE.
  advise [-t PERCENT] FILE
        Print the mode that auto would choose (fast or good) and why.

Options:
  -m, --mode MODE     good: LZH, tighter (the default); fast: LZRW1/KH;
                      auto: sample the input and choose one of the two
  -t, --threshold PERCENT
                      with auto and advise: choose fast when two samples pack
                      below PERCENT of their size (default 40)
  -T, --threads N     with fast: pack blocks on N threads (default: one per
                      core; -T 1 packs on one); the output is the same
  -f, --force         replace an existing OUTPUT; write packed data even to a
                      terminal
  -e, --each          take every argument as an INPUT, each with its default
                      OUTPUT
      --json          info: print a JSON array, for scripts
  -v, --verbose       print a line per file with its sizes and ratio, on
                      standard error
  -q, --quiet         print no warnings, no progress bar and no OK lines
  -h, --help          print this help and exit
  -V, --version       print the version and exit

Standard input and output:
  '-' as INPUT reads standard input; '-' as OUTPUT writes standard output,
  and so does a missing OUTPUT when INPUT is '-'. Pipes work both ways:
      cat notes.txt | zarvopak pack - - | zarvopak unpack - -
  A packed file records the size of its data up front, so packing from a
  pipe first copies standard input into an unnamed temporary file in $TMPDIR
  (else /tmp); a regular file, also one redirected to standard input, is
  read in place. Unpacking reads straight through and never buffers.

An existing OUTPUT is replaced only with -f; after a failure or an
interruption no partial OUTPUT remains, and the INPUT is never changed.
Inputs of 2 GiB or more cannot be packed. With several files, a failure is
reported and the others go on. On a terminal a progress bar shows on
standard error for files that take longer than a second.

Exit status: 0 success; 1 a file failed; 2 usage error; 130 after SIGINT,
143 after SIGTERM (128 + the signal's number).
See zarvopak(1) for the file format.
)";
}

const char* UsageText()
{
    return R"(Usage: zarvopak pack [-m good|fast|auto] [-t PERCENT] [-f] [-e] INPUT [OUTPUT]
       zarvopak unpack [-f] [-e] INPUT [OUTPUT]
       zarvopak cat|test FILE...
       zarvopak info [--json] FILE...
       zarvopak advise [-t PERCENT] FILE
Try 'zarvopak --help' for more information.
)";
}

std::string VersionText()
{
    return std::string("zarvopak (ZarvoPaker) ") + ZARVOPAK_VERSION + "\n";
}

} // namespace zarvo::cli
