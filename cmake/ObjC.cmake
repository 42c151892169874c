# The Objective-C classes for hosts (platform/) are built by clang on GNUstep Base over GCC's
# Objective-C runtime, with blocks from libBlocksRuntime, under manual reference counting. GCC's
# own Objective-C front end has no blocks, hence clang, whatever compiles the C++.
find_program(KELO_CLANG NAMES clang-14 clang REQUIRED)
find_program(KELO_CLANGXX NAMES clang++-14 clang++ REQUIRED)
if(NOT CMAKE_OBJC_COMPILER)
  set(CMAKE_OBJC_COMPILER ${KELO_CLANG})
endif()
if(NOT CMAKE_OBJCXX_COMPILER)
  set(CMAKE_OBJCXX_COMPILER ${KELO_CLANGXX})
endif()
# Enabling clang's languages would leave clang's naming of precompiled headers to all languages,
# so GCC would never find the C++ test programs' shared header: the C++ compiler's naming stays.
set(kelo_pch_extension "${CMAKE_PCH_EXTENSION}")
set(kelo_pch_prologue "${CMAKE_PCH_PROLOGUE}")
enable_language(OBJC OBJCXX)
set(CMAKE_PCH_EXTENSION "${kelo_pch_extension}")
set(CMAKE_PCH_PROLOGUE "${kelo_pch_prologue}")
if(CCACHE_PROGRAM)
  set(CMAKE_OBJC_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_OBJCXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()
# The build type's flags follow those given for C and C++.
foreach(config DEBUG RELEASE RELWITHDEBINFO MINSIZEREL)
  set(CMAKE_OBJC_FLAGS_${config} "${CMAKE_C_FLAGS_${config}}")
  set(CMAKE_OBJCXX_FLAGS_${config} "${CMAKE_CXX_FLAGS_${config}}")
endforeach()

find_path(GNUSTEP_INCLUDE_DIR Foundation/Foundation.h PATH_SUFFIXES GNUstep REQUIRED)
find_library(GNUSTEP_BASE_LIBRARY gnustep-base REQUIRED)
find_library(BLOCKS_RUNTIME_LIBRARY BlocksRuntime REQUIRED)
# GCC's runtime: its headers (<objc/objc.h>) and libobjc live in GCC's own folders.
find_program(KELO_GCC NAMES gcc-12 gcc REQUIRED)
execute_process(COMMAND ${KELO_GCC} -print-file-name=include OUTPUT_VARIABLE GCC_INCLUDE_DIR
                OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${KELO_GCC} -print-file-name=libobjc.so OUTPUT_VARIABLE OBJC_RUNTIME_LIBRARY
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT EXISTS ${GCC_INCLUDE_DIR}/objc/objc.h OR NOT EXISTS ${OBJC_RUNTIME_LIBRARY})
  message(FATAL_ERROR "GCC's Objective-C runtime is missing: install libobjc-12-dev")
endif()

# Everything an Objective-C target of ours compiles and links with. Our folder with
# <objc/blocks_runtime.h> comes before GCC's objc headers, which come after the system's.
add_library(kelo_objc_deps INTERFACE)
target_compile_options(kelo_objc_deps INTERFACE
  $<$<COMPILE_LANGUAGE:OBJC,OBJCXX>:-fobjc-runtime=gcc -fblocks -fobjc-exceptions -fexceptions
  -fconstant-string-class=NSConstantString -idirafter ${GCC_INCLUDE_DIR}>)
target_compile_definitions(kelo_objc_deps INTERFACE GNUSTEP GNUSTEP_BASE_LIBRARY=1 GNU_RUNTIME=1
                           _NATIVE_OBJC_EXCEPTIONS)
target_include_directories(kelo_objc_deps SYSTEM INTERFACE ${PROJECT_SOURCE_DIR}/platform/compat
                           ${GNUSTEP_INCLUDE_DIR})
target_link_libraries(kelo_objc_deps INTERFACE ${GNUSTEP_BASE_LIBRARY} ${OBJC_RUNTIME_LIBRARY}
                      ${BLOCKS_RUNTIME_LIBRARY} Threads::Threads)

# The sanitizer trees instrument C and C++ with GCC's runtimes, which clang's instrumentation does
# not mix with: Objective-C targets drop the directory's sanitizer flags (call in their folder)
# and link through the C++ compiler, which brings GCC's runtime in first.
macro(kelo_objc_folder)
  set_property(DIRECTORY PROPERTY COMPILE_OPTIONS "")
endmacro()
function(kelo_objc_target target)
  target_link_libraries(${target} PRIVATE kelo_objc_deps)
  target_compile_options(${target} PRIVATE ${KELO_WARNINGS})
  set_target_properties(${target} PROPERTIES LINKER_LANGUAGE CXX)
endfunction()
