# The Windows build: the run-time pieces every program needs beside it, put
# into the build's bin folder (where the tests run the programs) and, by the
# target windows_folder, the program's folder as it ships: the executables,
# exif.dll, the language files and what they load, nothing from this machine's
# paths.

set(QUINDLE_WINDOWS_FOLDER "${CMAKE_BINARY_DIR}/../Quindle" CACHE PATH
    "The program's folder as it ships")

# Qt's DLLs and the plugins the programs load: the window's platform and style,
# the offscreen platform that draws the picture of the matching without a
# screen, and the JPEG reader of the photo dialog's preview.
set(qt_prefix "${QT6_INSTALL_PREFIX}")
set(quindle_qt_dlls Qt6Core Qt6Gui Qt6Widgets)
set(quindle_qt_plugins platforms/qwindows platforms/qoffscreen styles/qwindowsvistastyle
    imageformats/qjpeg)

# The C++ runtime of the cross compiler, and libexiv2 with the expat it reads XMP with.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                OUTPUT_VARIABLE libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libgcc_s_seh-1.dll
                OUTPUT_VARIABLE libgcc OUTPUT_STRIP_TRAILING_WHITESPACE)
find_file(libwinpthread libwinpthread-1.dll PATHS /usr/x86_64-w64-mingw32/lib NO_DEFAULT_PATH
          REQUIRED)
file(GLOB quindle_prefix_dlls "${QUINDLE_WINDOWS_PREFIX}/bin/*.dll")
set(quindle_runtime_dlls ${libstdcxx} ${libgcc} ${libwinpthread} ${quindle_prefix_dlls})
foreach(dll ${quindle_qt_dlls})
  list(APPEND quindle_runtime_dlls "${qt_prefix}/bin/${dll}.dll")
endforeach()
foreach(dll ${quindle_runtime_dlls})
  if(NOT EXISTS "${dll}")
    message(FATAL_ERROR "The Windows build needs ${dll}, which is not there.")
  endif()
endforeach()

# Qt's own texts in dialogs, in the window's language.
file(GLOB quindle_qt_translations /usr/share/qt6/translations/qtbase_*.qm)

# Copies the run-time pieces into a folder (at configure time for the build tree).
function(quindle_copy_runtime folder)
  file(COPY ${quindle_runtime_dlls} DESTINATION "${folder}")
  if(TARGET Qt6::Test)
    file(COPY "${qt_prefix}/bin/Qt6Test.dll" DESTINATION "${folder}")
  endif()
  foreach(plugin ${quindle_qt_plugins})
    get_filename_component(kind ${plugin} DIRECTORY)
    file(COPY "${qt_prefix}/plugins/${plugin}.dll" DESTINATION "${folder}/${kind}")
  endforeach()
  file(COPY ${quindle_qt_translations} DESTINATION "${folder}/translations")
endfunction()
quindle_copy_runtime("${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")

# The program's folder as it ships, made anew from the build's files.
set(copy_plugins)
foreach(plugin ${quindle_qt_plugins})
  get_filename_component(kind ${plugin} DIRECTORY)
  list(APPEND copy_plugins
    COMMAND ${CMAKE_COMMAND} -E make_directory "${QUINDLE_WINDOWS_FOLDER}/${kind}"
    COMMAND ${CMAKE_COMMAND} -E copy "${qt_prefix}/plugins/${plugin}.dll"
            "${QUINDLE_WINDOWS_FOLDER}/${kind}")
endforeach()
add_custom_target(windows_folder
  COMMAND ${CMAKE_COMMAND} -E rm -rf "${QUINDLE_WINDOWS_FOLDER}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${QUINDLE_WINDOWS_FOLDER}/translations"
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:quindle> $<TARGET_FILE:quindle-cli>
          $<TARGET_FILE:quindle-cli-full> $<TARGET_FILE:exif>
          "${PROJECT_SOURCE_DIR}/multilang/Language_DE.dat" ${quindle_runtime_dlls}
          "${QUINDLE_WINDOWS_FOLDER}"
  COMMAND ${CMAKE_COMMAND} -E copy ${quindle_qt_translations}
          "${QUINDLE_WINDOWS_FOLDER}/translations"
  ${copy_plugins}
  DEPENDS quindle quindle-cli quindle-cli-full exif
  COMMENT "The program's folder: ${QUINDLE_WINDOWS_FOLDER}"
  VERBATIM)
