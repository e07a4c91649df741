# Debian packages, one per install component: cpack -G DEB in the build
# folder (scripts/package.sh also runs lintian on them).
#   zarvopak             the tool                     depends on libzarvopak<N>
#   zarvopaker           the window                   depends on libzarvopak<N>, Qt
#   libzarvopak<N>       the shared library
#   libzarvopak-dev      headers, .so, pkg-config, CMake package, examples
#   python3-zarvopak     the Python module           depends on libzarvopak<N>
# <N> is the SONAME's version (src/CMakeLists.txt).
set(CPACK_PACKAGE_NAME zarvopak)
set(CPACK_PACKAGE_VENDOR "ZarvoPak developers")
set(CPACK_PACKAGE_CONTACT "ZarvoPak developers <dev@zarvopaker.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.zarvopaker.example/")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "ZarvoPak developers <dev@zarvopaker.example>")
set(CPACK_DEBIAN_PACKAGE_SOURCE zarvopak)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The programs need the library of the package beside them: dpkg-shlibdeps
# finds it where CPack staged that package; the dependency on it is written
# out below.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
  "${PROJECT_BINARY_DIR}/_CPack_Packages/${CMAKE_SYSTEM_NAME}/DEB/${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}/lib/usr/${CMAKE_INSTALL_LIBDIR}")
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(ZP_DEB_VERSION "${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
set(ZP_DEB_LIB_DEPENDS "${ZP_LIB_PACKAGE} (= ${ZP_DEB_VERSION})")

set(CPACK_DEBIAN_ZARVOPAK_PACKAGE_NAME zarvopak)
set(CPACK_DEBIAN_ZARVOPAK_PACKAGE_SECTION utils)
# The tool carries its own copy of the core, so it needs no library package.
set(CPACK_COMPONENT_ZARVOPAK_DESCRIPTION "packer for text files, command-line tool
zarvopak packs text files into .ZarvoPak files and back, with the LZH codec
(tighter) or the LZRW1/KH codec (faster), and tests, lists and unpacks them
to standard output. Packing and unpacking work through pipes as well.")

set(CPACK_DEBIAN_ZARVOPAKER_PACKAGE_NAME zarvopaker)
set(CPACK_DEBIAN_ZARVOPAKER_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_ZARVOPAKER_PACKAGE_DEPENDS "${ZP_DEB_LIB_DEPENDS}")
set(CPACK_COMPONENT_ZARVOPAKER_DESCRIPTION "packer for text files, desktop program
ZarvoPaker shows a text file and packs it into a .ZarvoPak file beside it,
or unpacks a .ZarvoPak file and shows its text. It opens .ZarvoPak files
from a file manager.")

set(CPACK_DEBIAN_LIB_PACKAGE_NAME ${ZP_LIB_PACKAGE})
set(CPACK_DEBIAN_LIB_PACKAGE_SECTION libs)
# Only the library's package holds a shared object, so only it gets a shlibs
# file. dpkg triggers run ldconfig once after the library comes or goes.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_LIB_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/triggers)
set(CPACK_COMPONENT_LIB_DESCRIPTION "packer for text files, shared library
libzarvopak packs and unpacks .ZarvoPak data in memory with one call, or
between files and streams with the component Tlzrw1.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libzarvopak-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${ZP_DEB_LIB_DEPENDS}")
set(CPACK_COMPONENT_DEV_DESCRIPTION "packer for text files, development files
Headers (<zarvopak/zarvopak.h>: the C API and the C++ API), the library
link, the pkg-config file zarvopak.pc, the CMake package ZarvoPak (target
ZarvoPak::core) and examples in C, C++ and Python for programs that use
libzarvopak.")

# Pure Python over the library through ctypes: one package for every
# architecture, tied to the library's exact version.
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-zarvopak)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "python3:any, ${ZP_DEB_LIB_DEPENDS}")
set(CPACK_COMPONENT_PYTHON_DESCRIPTION "packer for text files, Python module
The module zarvopak packs and unpacks .ZarvoPak data in memory
(zarvopak.pack, zarvopak.unpack) and opens .ZarvoPak files as binary file
objects (zarvopak.open), reading them in bounded memory, over the shared
library libzarvopak.")

include(CPack)
