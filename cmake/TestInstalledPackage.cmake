# Installs the build into a fresh prefix, then configures, builds and runs
# the example against it, as another project would use the package.
#
#   cmake -DBUILD_DIR=... -DEXAMPLE_DIR=... -DWORK_DIR=... -DGENERATOR=... -DLIBDIR=... -P TestInstalledPackage.cmake
foreach(var BUILD_DIR EXAMPLE_DIR WORK_DIR GENERATOR LIBDIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
endfunction()

run("install" ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}")
foreach(file bin/zarvopak include/zarvopak/zarvopak.h include/zarvopak/core/Mode.h
             include/zarvopak/platform/Exception.h
             ${LIBDIR}/pkgconfig/zarvopak.pc ${LIBDIR}/cmake/ZarvoPak/ZarvoPakConfig.cmake
             share/man/man1/zarvopak.1.gz)
  if(NOT EXISTS "${prefix}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

# Only the client surface: no panel, no message pump, no codec internals.
foreach(file include/zarvopak/component/LZRW1.h include/zarvopak/platform/Panel.h
             include/zarvopak/platform/Application.h include/zarvopak/lzh/lzh.h)
  if(EXISTS "${prefix}/${file}")
    message(FATAL_ERROR "installed, but internal: ${file}")
  endif()
endforeach()

# A sanitized build installs a sanitized library: the example must link the
# same runtime.
set(flags "")
if(DEFINED EXTRA_FLAGS AND NOT EXTRA_FLAGS STREQUAL "")
  set(flags "-DCMAKE_CXX_FLAGS=${EXTRA_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${EXTRA_FLAGS}")
endif()
run("configure the example" ${CMAKE_COMMAND} -S "${EXAMPLE_DIR}" -B "${WORK_DIR}/build" -G "${GENERATOR}"
    -DCMAKE_BUILD_TYPE=Release "-DCMAKE_PREFIX_PATH=${prefix}" ${flags})
run("build the example" ${CMAKE_COMMAND} --build "${WORK_DIR}/build")
run("run the example" "${WORK_DIR}/build/pack_in_memory")
message(STATUS "${last_output}")
file(REMOVE_RECURSE "${WORK_DIR}")
