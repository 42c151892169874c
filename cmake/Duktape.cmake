# Duktape is compiled from Debian's amalgamation as C++, so script errors unwind through C++ frames.
set(DUK_SRC_DIR /usr/share/duktape)
set(DUK_OUT_DIR ${CMAKE_BINARY_DIR}/third_party/duktape)
foreach(f duktape.c duktape.h duk_config.h)
  if(NOT EXISTS ${DUK_SRC_DIR}/${f})
    message(FATAL_ERROR "duktape-dev amalgamation missing: ${DUK_SRC_DIR}/${f}")
  endif()
endforeach()
file(MAKE_DIRECTORY ${DUK_OUT_DIR})
file(COPY ${DUK_SRC_DIR}/duktape.h DESTINATION ${DUK_OUT_DIR})
configure_file(${DUK_SRC_DIR}/duktape.c ${DUK_OUT_DIR}/duktape.cpp COPYONLY)
file(READ ${DUK_SRC_DIR}/duk_config.h DUK_CONFIG)
string(REPLACE "#undef DUK_USE_CPP_EXCEPTIONS" "#define DUK_USE_CPP_EXCEPTIONS" DUK_CONFIG "${DUK_CONFIG}")
string(FIND "${DUK_CONFIG}" "#define DUK_USE_CPP_EXCEPTIONS" DUK_CPP_POS)
if(DUK_CPP_POS EQUAL -1)
  message(FATAL_ERROR "could not enable DUK_USE_CPP_EXCEPTIONS in duk_config.h")
endif()
# Every call into a script runs under the library's time budget (script/script_budget.cpp): the
# engine asks the check below between instructions, counted by the interrupt counter.
set(DUK_TIMEOUT_CHECK [=[
#if defined(__cplusplus)
extern "C" int kelo_script_timed_out(void* udata);
#else
int kelo_script_timed_out(void* udata);
#endif
#define DUK_USE_EXEC_TIMEOUT_CHECK(udata) kelo_script_timed_out(udata)]=])
function(kelo_duk_config_edit from to)
  string(FIND "${DUK_CONFIG}" "${from}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "duk_config.h has no line '${from}' to edit")
  endif()
  string(REPLACE "${from}" "${to}" edited "${DUK_CONFIG}")
  set(DUK_CONFIG "${edited}" PARENT_SCOPE)
endfunction()
kelo_duk_config_edit("#undef DUK_USE_EXEC_TIMEOUT_CHECK" "${DUK_TIMEOUT_CHECK}")
kelo_duk_config_edit("#undef DUK_USE_INTERRUPT_COUNTER" "#define DUK_USE_INTERRUPT_COUNTER")
# A script's recursion through C stops with a RangeError within a small render thread's stack
# (script/script_recursion.h holds the limits and the stack check).
kelo_duk_config_edit("#undef DUK_USE_NATIVE_STACK_CHECK" [=[
#include "script/script_recursion.h"
#define DUK_USE_NATIVE_STACK_CHECK() kelo_native_stack_exhausted()]=])
foreach(edit
    "NATIVE_CALL_RECLIMIT 1000|kNativeCallDepthLimit"
    "COMPILER_RECLIMIT 2500|kCompilerDepthLimit"
    "JSON_DEC_RECLIMIT 1000|kJsonDepthLimit"
    "JSON_ENC_RECLIMIT 1000|kJsonDepthLimit"
    "CBOR_DEC_RECLIMIT 1000|kJsonDepthLimit"
    "CBOR_ENC_RECLIMIT 1000|kJsonDepthLimit"
    "REGEXP_COMPILER_RECLIMIT 10000|kRegExpCompilerDepthLimit"
    "REGEXP_EXECUTOR_RECLIMIT 10000|kRegExpMatchDepthLimit")
  string(REPLACE "|" ";" parts "${edit}")
  list(GET parts 0 line)
  list(GET parts 1 constant)
  string(REGEX REPLACE " .*" "" name "${line}")
  kelo_duk_config_edit("#define DUK_USE_${line}" "#define DUK_USE_${name} (kelo::${constant})")
endforeach()
file(WRITE ${DUK_OUT_DIR}/duk_config.h.tmp "${DUK_CONFIG}")
configure_file(${DUK_OUT_DIR}/duk_config.h.tmp ${DUK_OUT_DIR}/duk_config.h COPYONLY)

add_library(kelo_duktape OBJECT ${DUK_OUT_DIR}/duktape.cpp)
target_include_directories(kelo_duktape SYSTEM BEFORE PUBLIC ${DUK_OUT_DIR})
target_include_directories(kelo_duktape PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(kelo_duktape PRIVATE -w)
