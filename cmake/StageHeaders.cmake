# Copies the public headers into the tree that gets installed as
# include/zarvopak, with their includes of one another as <zarvopak/...>.
#
#   cmake -DSOURCE=src -DTARGET=build/include/zarvopak -DHEADERS=a/b.h,c/d.h -P StageHeaders.cmake
cmake_minimum_required(VERSION 3.25)
foreach(var SOURCE TARGET HEADERS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

string(REPLACE "," ";" headers "${HEADERS}")
file(REMOVE_RECURSE "${TARGET}")
foreach(h ${headers})
  file(READ "${SOURCE}/${h}" text)
  # "zarvopak/x.h" and "component/x.h" alike become <zarvopak/...>.
  string(REGEX REPLACE "#include \"zarvopak/([^\"]+)\"" "#include <zarvopak/\\1>" text "${text}")
  string(REGEX REPLACE "#include \"([A-Za-z0-9_]+/[^\"]+)\"" "#include <zarvopak/\\1>" text "${text}")
  if(h STREQUAL "lzh/lzh.h")
    # The codec's templates over any byte source and sink are defined in a
    # header that stays inside the library: their declarations, with the
    # comment above them, stay inside too.
    string(REGEX REPLACE "(\n[ \t]*//[^\n]*)*\n[ \t]*template <class Source, class Sink> void (Encode|Decode)\\([^\n]*\\);"
           "" text "${text}")
  endif()
  # Every header that an installed one includes must be installed too.
  string(REGEX MATCHALL "\n#include <zarvopak/[^>]+>" wanted "${text}")
  foreach(include ${wanted})
    string(REGEX REPLACE "\n#include <zarvopak/([^>]+)>" "\\1" other "${include}")
    if(NOT other IN_LIST headers AND NOT "zarvopak/${other}" IN_LIST headers)
      message(WARNING "${h} includes ${other}, which is not installed")
    endif()
  endforeach()
  # src/zarvopak/zarvopak.h is <zarvopak/zarvopak.h>; src/component/LZRW1.h is
  # <zarvopak/component/LZRW1.h>.
  string(REGEX REPLACE "^zarvopak/" "" installed "${h}")
  file(WRITE "${TARGET}/${installed}" "${text}")
endforeach()
