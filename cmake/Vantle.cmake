# Helpers shared by every folder's CMakeLists.

set(VANTLE_WARNINGS -Wall -Wextra)
if(VANTLE_WERROR)
  list(APPEND VANTLE_WARNINGS -Werror)
endif()

# Libraries whose logic must stay free of the GUI modules.
set(VANTLE_CORE_ONLY_LIBRARIES vantle_platform vantle_engine_common vantle_engine_ffmpeg vantle_engine_signin
    vantle_engine_ytdlp vantle_engine vantle_model vantle_tools vantle_editor vantle_transcript
    vantle_quickdownload)

# Precompiled headers: the headers most files include are parsed once per target instead of once per file,
# which takes about a third off a full build. VANTLE_PCH=OFF builds without them (to see that every file
# includes what it uses).
option(VANTLE_PCH "Precompile the common headers of each target" ON)
if(VANTLE_PCH AND CCACHE_PROGRAM)
  # ccache caches files built with a precompiled header only with this sloppiness (see its manual).
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${CCACHE_PROGRAM})
endif()

function(vantle_precompile_headers name header)
  if(VANTLE_PCH)
    target_precompile_headers(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/${header})
    if(CCACHE_PROGRAM AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${name} PRIVATE -fpch-preprocess)
    endif()
  endif()
endfunction()

# vantle_add_library(NAME SOURCES... LINKS...)
function(vantle_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${VANTLE_WARNINGS})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_definitions(${name} PUBLIC QT_NO_KEYWORDS)
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  vantle_precompile_headers(${name} Common.h)
endfunction()

# vantle_add_test(NAME SOURCES... LINKS...): one GoogleTest executable, registered with ctest.
function(vantle_add_test name)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${VANTLE_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} vantle_testmain vantle_testsupport GTest::gtest GTest::gmock)
  vantle_precompile_headers(${name} Test.h)
  # Tests are listed when ctest runs, not at build time: the sanitizer build would otherwise start every
  # test program once more while building.
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8"
               TIMEOUT 300)
endfunction()

function(_vantle_collect_links target out_var)
  set(seen ${${out_var}})
  foreach(prop LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    get_target_property(libs ${target} ${prop})
    if(libs)
      foreach(lib IN LISTS libs)
        if(NOT lib IN_LIST seen)
          list(APPEND seen ${lib})
          if(TARGET ${lib} AND lib MATCHES "^vantle_")
            _vantle_collect_links(${lib} seen)
          endif()
        endif()
      endforeach()
    endif()
  endforeach()
  set(${out_var} ${seen} PARENT_SCOPE)
endfunction()

# The engine, model, tools, editor and platform libraries may use QtCore (and QtNetwork), never QtGui, QtWidgets or
# QtMultimedia.
function(vantle_check_layering)
  foreach(lib IN LISTS VANTLE_CORE_ONLY_LIBRARIES)
    if(TARGET ${lib})
      set(links "")
      _vantle_collect_links(${lib} links)
      foreach(forbidden Qt6::Gui Qt6::Widgets Qt6::Multimedia Qt6::MultimediaWidgets Qt6::Svg Qt::Gui Qt::Widgets)
        if(forbidden IN_LIST links)
          message(FATAL_ERROR "${lib} links ${forbidden}: this library may use QtCore and QtNetwork only")
        endif()
      endforeach()
    endif()
  endforeach()
endfunction()

# The folders of src/ from the bottom up, one level per entry. A file may include headers of its own folder and
# of the levels below its folder's, never of a folder beside it or above it. Files directly in src/ (the
# program's entry) sit on top of every level.
set(VANTLE_FOLDER_LEVELS
    "platform"
    "engine/common"
    "engine/ffmpeg engine/signin"
    "engine/ytdlp"
    "model editor"
    "tools transcript quickdownload editor/player"
    "ui"
    "views/downloads views/signin views/transcript views/quickdownload views/tools"
    "app"
    "pages")

# The listed folder (from folders, deepest first) that path lies in, or "" when none.
function(_vantle_folder_of path folders out_var)
  foreach(folder IN LISTS folders)
    if(path MATCHES "^${folder}/")
      set(${out_var} ${folder} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out_var} "" PARENT_SCOPE)
endfunction()

# Fails the configuration when a file under src/ includes a header of a folder it may not use.
function(vantle_check_folder_includes)
  set(src ${PROJECT_SOURCE_DIR}/src)
  # folder -> level, deepest folders first so "editor/player" wins over "editor".
  set(folders "")
  set(index 0)
  foreach(level IN LISTS VANTLE_FOLDER_LEVELS)
    string(REPLACE " " ";" names "${level}")
    foreach(name IN LISTS names)
      set(level_of_${name} ${index})
      list(APPEND folders ${name})
    endforeach()
    math(EXPR index "${index} + 1")
  endforeach()
  list(SORT folders COMPARE STRING ORDER DESCENDING)

  file(GLOB_RECURSE files RELATIVE ${src} ${src}/*.h ${src}/*.cpp ${src}/*.in)
  set(problems "")
  foreach(file IN LISTS files)
    _vantle_folder_of(${file} "${folders}" from)
    if(from STREQUAL "")
      if(file MATCHES "/")
        list(APPEND problems "${file}: its folder is not listed in VANTLE_FOLDER_LEVELS")
      endif()
      continue()
    endif()
    file(STRINGS ${src}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
      _vantle_folder_of(${header} "${folders}" to)
      if(to STREQUAL "" OR to STREQUAL from)
        continue()
      endif()
      if(NOT level_of_${to} LESS level_of_${from})
        list(APPEND problems "${file} includes ${header}: ${from} may use only the folders below it")
      endif()
    endforeach()
  endforeach()
  if(problems)
    list(JOIN problems "\n  " text)
    message(FATAL_ERROR "Folder layering (see CONTRIBUTING.md):\n  ${text}")
  endif()
endfunction()
