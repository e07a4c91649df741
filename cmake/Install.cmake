# Installation, in four components that the Debian packages follow
# (cmake/Packaging.cmake):
#   zarvopak    the tool, its compressed manual page and shell completions
#   zarvopaker  the desktop program (src/app)
#   lib         the shared library
#   dev         headers, the .so link, pkg-config and CMake files, examples
#   python      the Python module (python/)
# Installed programs carry no RUNPATH: the library lies in the system's own
# directory. In the build tree they find it through the build RPATH.

set(ZP_DOCS_SOURCE ${PROJECT_SOURCE_DIR}/packaging)
set(ZP_LIB_PACKAGE libzarvopak${ZP_SOVERSION})

find_program(ZP_GZIP gzip REQUIRED)
# Compressed without a name or time stamp, so that every build gives the same bytes.
function(zp_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${ZP_GZIP} -9nc ${source} > ${output}
    DEPENDS ${source}
    VERBATIM)
endfunction()

# Qt's project setup gives the window a RUNPATH relative to itself; the
# installed window finds its libraries where the system keeps them.
if(TARGET ZarvoPaker)
  set_target_properties(ZarvoPaker PROPERTIES INSTALL_RPATH "")
  zp_gzip(${PROJECT_SOURCE_DIR}/doc/ZarvoPaker.1 ${PROJECT_BINARY_DIR}/ZarvoPaker.1.gz)
  add_custom_target(zarvopaker_manual ALL DEPENDS ${PROJECT_BINARY_DIR}/ZarvoPaker.1.gz)
  install(FILES ${PROJECT_BINARY_DIR}/ZarvoPaker.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT zarvopaker)
endif()

# --- The tool ------------------------------------------------------------
install(TARGETS zarvopak RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT zarvopak)

zp_gzip(${PROJECT_SOURCE_DIR}/doc/zarvopak.1 ${PROJECT_BINARY_DIR}/zarvopak.1.gz)
install(FILES ${PROJECT_BINARY_DIR}/zarvopak.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT zarvopak)
# unzarvopak unpacks and zarvocat writes to standard output, as unzstd and
# zstdcat do: links to the tool, which reads the name it was called by, and
# their manual pages are the tool's.
install(CODE "set(zp_bindir \"${CMAKE_INSTALL_BINDIR}\")\nset(zp_mandir \"${CMAKE_INSTALL_MANDIR}\")"
  COMPONENT zarvopak)
install(CODE [[
  foreach(zp_name unzarvopak zarvocat)
    set(zp_link "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${zp_bindir}/${zp_name}")
    file(CREATE_LINK zarvopak "${zp_link}" SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${zp_link}")
    set(zp_link "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${zp_mandir}/man1/${zp_name}.1.gz")
    file(CREATE_LINK zarvopak.1.gz "${zp_link}" SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${zp_link}")
  endforeach()
]] COMPONENT zarvopak)

# --- The library and its headers -------------------------------------------
install(TARGETS zarvopak_core EXPORT ZarvoPakTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT lib NAMELINK_COMPONENT dev
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)

# The public headers, installed as <zarvopak/...>: the client surface only,
# the C and C++ API and the two small headers it stands on (the mode and the
# exceptions). The component, the codecs and the platform layer stay inside
# the library. In the tree the headers include one another as "core/Mode.h"
# and so on; the installed copies say <zarvopak/core/Mode.h>.
set(ZP_PUBLIC_HEADERS
  zarvopak/zarvopak.h
  core/Mode.h
  platform/Exception.h)
set(ZP_STAGED_INCLUDE ${PROJECT_BINARY_DIR}/include)
set(ZP_HEADER_SOURCES "")
foreach(h ${ZP_PUBLIC_HEADERS})
  list(APPEND ZP_HEADER_SOURCES ${PROJECT_SOURCE_DIR}/src/${h})
endforeach()
string(REPLACE ";" "," ZP_HEADER_LIST "${ZP_PUBLIC_HEADERS}")
add_custom_command(OUTPUT ${ZP_STAGED_INCLUDE}/zarvopak.stamp
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}/src -DTARGET=${ZP_STAGED_INCLUDE}/zarvopak
          -DHEADERS=${ZP_HEADER_LIST} -P ${PROJECT_SOURCE_DIR}/cmake/StageHeaders.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${ZP_STAGED_INCLUDE}/zarvopak.stamp
  DEPENDS ${ZP_HEADER_SOURCES} ${PROJECT_SOURCE_DIR}/cmake/StageHeaders.cmake
  VERBATIM)
add_custom_target(zarvopak_headers ALL
  DEPENDS ${ZP_STAGED_INCLUDE}/zarvopak.stamp ${PROJECT_BINARY_DIR}/zarvopak.1.gz)
install(DIRECTORY ${ZP_STAGED_INCLUDE}/zarvopak DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)

# pkg-config: written at install time, so that it names the prefix installed
# into (cmake --install --prefix, or /usr in the packages).
set(ZP_PC_LIBDIR ${CMAKE_INSTALL_LIBDIR})
set(ZP_PC_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR})
configure_file(${PROJECT_SOURCE_DIR}/cmake/zarvopak.pc.in ${PROJECT_BINARY_DIR}/zarvopak.pc.in @ONLY)
install(CODE "
  file(READ \"${PROJECT_BINARY_DIR}/zarvopak.pc.in\" zp_pc)
  string(REPLACE \"%PREFIX%\" \"\${CMAKE_INSTALL_PREFIX}\" zp_pc \"\${zp_pc}\")
  set(zp_pc_dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig\")
  message(STATUS \"Installing: \${zp_pc_dir}/zarvopak.pc\")
  file(MAKE_DIRECTORY \"\${zp_pc_dir}\")
  file(WRITE \"\${zp_pc_dir}/zarvopak.pc\" \"\${zp_pc}\")
" COMPONENT dev)

# The CMake package: find_package(ZarvoPak), then link ZarvoPak::core.
include(CMakePackageConfigHelpers)
set(ZP_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/ZarvoPak)
install(EXPORT ZarvoPakTargets NAMESPACE ZarvoPak:: DESTINATION ${ZP_CMAKE_DIR} COMPONENT dev)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/ZarvoPakConfig.cmake.in
  ${PROJECT_BINARY_DIR}/ZarvoPakConfig.cmake
  INSTALL_DESTINATION ${ZP_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ZarvoPakConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ZarvoPakConfig.cmake ${PROJECT_BINARY_DIR}/ZarvoPakConfigVersion.cmake
  DESTINATION ${ZP_CMAKE_DIR} COMPONENT dev)

# The examples in C, C++ and Python, with the CMake project that builds them.
install(FILES ${PROJECT_SOURCE_DIR}/examples/CMakeLists.txt ${PROJECT_SOURCE_DIR}/examples/pack_in_memory.cpp
              ${PROJECT_SOURCE_DIR}/examples/pack_c.c ${PROJECT_SOURCE_DIR}/examples/read_packed.py
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/libzarvopak-dev/examples COMPONENT dev)

# --- Licence and history, beside each package's files ----------------------
configure_file(${ZP_DOCS_SOURCE}/changelog.in ${PROJECT_BINARY_DIR}/changelog @ONLY)
zp_gzip(${PROJECT_BINARY_DIR}/changelog ${PROJECT_BINARY_DIR}/changelog.Debian.gz)
add_custom_target(zarvopak_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/changelog.Debian.gz)
set(ZP_DOC_PACKAGES zarvopak ${ZP_LIB_PACKAGE} libzarvopak-dev python3-zarvopak)
set(ZP_DOC_COMPONENTS zarvopak lib dev python)
if(TARGET ZarvoPaker)
  list(APPEND ZP_DOC_PACKAGES zarvopaker)
  list(APPEND ZP_DOC_COMPONENTS zarvopaker)
endif()
foreach(package component IN ZIP_LISTS ZP_DOC_PACKAGES ZP_DOC_COMPONENTS)
  install(FILES ${ZP_DOCS_SOURCE}/copyright ${PROJECT_BINARY_DIR}/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
endforeach()

# --- Tests against an installed prefix ---------------------------------------
if(ZARVOPAK_BUILD_TESTS)
  # A sanitized build installs a sanitized library: the programs built
  # against it must link the same runtime.
  set(ZP_EXAMPLE_FLAGS "")
  if(ZARVOPAK_SANITIZE)
    set(ZP_EXAMPLE_FLAGS "-fsanitize=address,undefined")
  endif()
  # The example in examples/ builds against the CMake package.
  add_test(NAME example_find_package
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR} -DEXAMPLE_DIR=${PROJECT_SOURCE_DIR}/examples
            "-DEXTRA_FLAGS=${ZP_EXAMPLE_FLAGS}" -DLIBDIR=${CMAKE_INSTALL_LIBDIR}
            -DWORK_DIR=${PROJECT_BINARY_DIR}/example-test -DGENERATOR=${CMAKE_GENERATOR}
            -P ${PROJECT_SOURCE_DIR}/cmake/TestInstalledPackage.cmake)
  set_tests_properties(example_find_package PROPERTIES TIMEOUT 300)
  # A few lines built with g++ and pkg-config pack as the tool does; every
  # installed header compiles on its own; nothing installed has a RUNPATH.
  add_test(NAME library_pkg_config
    COMMAND ${PROJECT_SOURCE_DIR}/tests/install/pkg_config_test.sh ${PROJECT_BINARY_DIR}
            ${PROJECT_BINARY_DIR}/pkg-config-test ${CMAKE_INSTALL_LIBDIR} "${ZP_EXAMPLE_FLAGS}")
  set_tests_properties(library_pkg_config PROPERTIES TIMEOUT 300)
endif()
