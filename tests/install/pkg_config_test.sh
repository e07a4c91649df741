#!/usr/bin/env bash
# Installs the build into a fresh prefix and uses it as a C++ programmer
# would: the example, built with g++ and pkg-config alone, packs corpus texts
# to the same bytes as `zarvopak pack -m good`. Also: every installed header
# compiles on its own and declares no template it does not define, and no
# installed program or library has a RUNPATH.
#
#   pkg_config_test.sh BUILD_DIR WORK_DIR LIBDIR [EXTRA_FLAGS]
set -euo pipefail
build=$1 work=$2 libdir=$3 flags=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
prefix=$work/prefix

rm -rf "$work"
cmake --install "$build" --prefix "$prefix" >/dev/null
export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
export LD_LIBRARY_PATH=$prefix/$libdir

fail() { echo "FAIL: $*" >&2; exit 1; }

# shellcheck disable=SC2046,SC2086
g++ -std=c++20 $flags -o "$work/pack_in_memory" "$source_dir/examples/pack_in_memory.cpp" $(pkg-config --cflags --libs zarvopak) ||
    fail "the example does not build with pkg-config"

for text in alice29.txt xargs.1; do
    cp "$source_dir/tests/data/$text" "$work/$text"
    "$work/pack_in_memory" "$work/$text" "$work/$text.api" >/dev/null || fail "the example failed on $text"
    "$prefix/bin/zarvopak" pack -q -m good -o "$work/$text.tool" "$work/$text" || fail "zarvopak pack failed on $text"
    cmp "$work/$text.api" "$work/$text.tool" || fail "$text: the one-call API and the tool pack differently"
    # The installed links unpack as unzstd and zstdcat do.
    "$prefix/bin/zarvocat" "$work/$text.tool" | cmp - "$work/$text" || fail "zarvocat does not give $text back"
    rm "$work/$text"
    "$prefix/bin/unzarvopak" -q "$work/$text.tool" -o "$work/$text" && cmp "$work/$text" "$source_dir/tests/data/$text" ||
        fail "unzarvopak does not give $text back"
done
for name in unzarvopak zarvocat; do
    [[ $(readlink "$prefix/bin/$name") == zarvopak ]] || fail "$name is not a link to zarvopak"
    [[ -L $prefix/share/man/man1/$name.1.gz ]] || fail "$name has no manual page"
done

# The C API, built as a C11 program with warnings as errors: its output
# unpacks with the tool, and it unpacks what the tool writes at every level,
# with the checksum and without.
# shellcheck disable=SC2046,SC2086
cc -std=c11 -Wall -Werror $flags -o "$work/pack_c" "$source_dir/examples/pack_c.c" $(pkg-config --cflags --libs zarvopak) ||
    fail "the C example does not build with pkg-config"
text=$work/alice29.txt
for mode in good fast auto; do
    "$work/pack_c" "$text" "$work/c.$mode" "$mode" >/dev/null || fail "the C example failed to pack ($mode)"
    "$prefix/bin/zarvopak" cat "$work/c.$mode" | cmp - "$text" || fail "the tool does not unpack the C example's $mode output"
done
# With the checksum trailer and without it (--no-check: the plain format).
for level in 1 2 3 4 5 6 7 8 9; do
    for mode in good fast; do
        for check in "" --no-check; do
            what="$mode level $level${check:+ $check}"
            # shellcheck disable=SC2086
            "$prefix/bin/zarvopak" pack -q -f -m $mode --level $level $check -o "$work/tool.pak" "$text"
            "$work/pack_c" -u "$work/tool.pak" "$work/tool.out" || fail "the C API fails on the tool's $what"
            cmp "$work/tool.out" "$text" || fail "the C API unpacks the tool's $what wrongly"
        done
    done
done

# The Python module, found with PYTHONPATH alone: it loads the library from
# its own prefix, without LD_LIBRARY_PATH. (Not with a sanitized library,
# which an interpreter without the sanitizer's runtime cannot load.)
if [ -z "$flags" ]; then
    env -u LD_LIBRARY_PATH PYTHONPATH="$prefix/lib/python3/dist-packages" /usr/bin/python3 \
        "$prefix/share/doc/libzarvopak-dev/examples/read_packed.py" "$text" "$work/py.ZarvoPak" >/dev/null ||
        fail "the Python example fails against the installed prefix"
    cmp "$work/py.ZarvoPak" "$work/alice29.txt.tool" || fail "the Python module packs differently from the tool"
fi

cd "$prefix/include"
# The codec's templates over any byte source and sink are defined inside the
# library only; an installed declaration of them could not be linked.
if grep -rn 'template <class Source, class Sink>' zarvopak; then
    fail "an installed header declares templates whose definitions are not installed"
fi
for header in $(find zarvopak -name '*.h' | sort); do
    # shellcheck disable=SC2046
    echo "#include <$header>" | g++ -std=c++20 -fsyntax-only -Wall -Wextra -x c++ - $(pkg-config --cflags zarvopak) ||
        fail "$header does not compile on its own"
done
# shellcheck disable=SC2046
echo "#include <zarvopak/zarvopak.h>" | cc -std=c11 -pedantic -Wall -Wextra -Werror -fsyntax-only -x c - $(pkg-config --cflags zarvopak) ||
    fail "<zarvopak/zarvopak.h> is not C11"

shopt -s nullglob
for file in "$prefix"/bin/* "$prefix/$libdir"/libzarvopak.so.*; do
    [[ -L $file ]] && continue
    if readelf -d "$file" | grep -qE 'RUNPATH|RPATH'; then
        fail "$file has a RUNPATH"
    fi
done
rm -rf "$work"
echo "ok"
