# Duktape is compiled from Debian's amalgamation as C++, so script errors unwind through C++ frames.
# The library's edits of the engine are the patches in cmake/duktape/, one concern each, applied in
# the order of their numbers to a fresh copy at configure time. Configuration fails when one does
# not apply cleanly (no fuzz), so a changed engine is never built half edited.
set(DUK_SRC_DIR /usr/share/duktape)
set(DUK_OUT_DIR ${CMAKE_BINARY_DIR}/third_party/duktape)
set(DUK_WORK_DIR ${DUK_OUT_DIR}/patched)
foreach(f duktape.c duktape.h duk_config.h)
  if(NOT EXISTS ${DUK_SRC_DIR}/${f})
    message(FATAL_ERROR "duktape-dev amalgamation missing: ${DUK_SRC_DIR}/${f}")
  endif()
endforeach()
find_program(KELO_PATCH patch REQUIRED)
file(GLOB DUK_PATCHES ${CMAKE_CURRENT_LIST_DIR}/duktape/*.patch)
list(SORT DUK_PATCHES)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${DUK_SRC_DIR}/duktape.c ${DUK_SRC_DIR}/duk_config.h ${CMAKE_CURRENT_LIST_DIR}/duktape ${DUK_PATCHES})

file(REMOVE_RECURSE ${DUK_WORK_DIR})
file(MAKE_DIRECTORY ${DUK_WORK_DIR})
file(COPY ${DUK_SRC_DIR}/duktape.h DESTINATION ${DUK_OUT_DIR})
file(COPY ${DUK_SRC_DIR}/duktape.c ${DUK_SRC_DIR}/duk_config.h DESTINATION ${DUK_WORK_DIR})
foreach(p ${DUK_PATCHES})
  execute_process(
    COMMAND ${KELO_PATCH} -p1 --fuzz=0 --batch --forward --no-backup-if-mismatch --reject-file=- --quiet -i ${p}
    WORKING_DIRECTORY ${DUK_WORK_DIR}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "engine patch ${p} does not apply cleanly:\n${out}")
  endif()
endforeach()
configure_file(${DUK_WORK_DIR}/duk_config.h ${DUK_OUT_DIR}/duk_config.h COPYONLY)
configure_file(${DUK_WORK_DIR}/duktape.c ${DUK_OUT_DIR}/duktape.cpp COPYONLY)

add_library(kelo_duktape OBJECT ${DUK_OUT_DIR}/duktape.cpp)
target_include_directories(kelo_duktape SYSTEM BEFORE PUBLIC ${DUK_OUT_DIR})
target_include_directories(kelo_duktape PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(kelo_duktape PRIVATE -w)
# The string hash is libsodium's SipHash, under a key from its system random source.
target_link_libraries(kelo_duktape PRIVATE PkgConfig::SODIUM)
