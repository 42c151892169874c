# The release number of project() (the one the CMake package and kelo.pc carry), and the build
# identifier and commit time of the sources, stamped when the build is configured.
find_package(Git QUIET)
set(KELO_BUILD_ID "0000000")
set(KELO_COMMIT_TIME "1970-01-01T00:00:00+00:00")
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%h%n%cI --abbrev=7
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE stamp RESULT_VARIABLE rc ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(rc EQUAL 0)
    string(REPLACE "\n" ";" stamp "${stamp}")
    list(LENGTH stamp n)
    if(n EQUAL 2)
      list(GET stamp 0 id)
      list(GET stamp 1 time)
      string(SUBSTRING "${id}" 0 7 KELO_BUILD_ID)
      set(KELO_COMMIT_TIME "${time}")
    endif()
  endif()
endif()
set(KELO_STAMP_DIR ${CMAKE_BINARY_DIR}/generated)
file(CONFIGURE OUTPUT ${KELO_STAMP_DIR}/kelo_build_stamp.h CONTENT
"// Generated at configure time.
#pragma once
#define KELO_VERSION_MAJOR @PROJECT_VERSION_MAJOR@
#define KELO_VERSION_MINOR @PROJECT_VERSION_MINOR@
#define KELO_VERSION_FIX @PROJECT_VERSION_PATCH@
#define KELO_BUILD_ID \"@KELO_BUILD_ID@\"
#define KELO_COMMIT_TIME \"@KELO_COMMIT_TIME@\"
" @ONLY)
target_include_directories(kelo_objects PRIVATE ${KELO_STAMP_DIR})
