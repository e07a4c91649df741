# Installs into a scratch prefix and checks that the desktop finds the
# program, its icon and the .ZarvoPak type there.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()
foreach(f bin/ZarvoPaker
          share/applications/zarvopaker.desktop
          share/mime/packages/zarvopaker.xml
          share/icons/hicolor/16x16/apps/zarvopaker.png
          share/icons/hicolor/48x48/apps/zarvopaker.png
          share/icons/hicolor/256x256/apps/zarvopaker.png
          share/icons/hicolor/48x48/mimetypes/application-x-zarvopak.png)
  if(NOT EXISTS "${PREFIX}/${f}")
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
file(READ "${PREFIX}/share/applications/zarvopaker.desktop" desktop)
foreach(line "Exec=ZarvoPaker %f" "Icon=zarvopaker" "MimeType=application/x-zarvopak;")
  string(FIND "${desktop}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "desktop entry lacks ${line}")
  endif()
endforeach()
# shared-mime-info compiles the type only from a valid definition.
find_program(update_mime update-mime-database)
if(update_mime)
  if(NOT EXISTS "${PREFIX}/share/mime/application/x-zarvopak.xml")
    message(FATAL_ERROR "update-mime-database did not take the .ZarvoPak type")
  endif()
  file(READ "${PREFIX}/share/mime/globs2" globs)
  string(FIND "${globs}" "application/x-zarvopak:*.ZarvoPak" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "no *.ZarvoPak glob in the MIME database")
  endif()
endif()
file(REMOVE_RECURSE "${PREFIX}")
