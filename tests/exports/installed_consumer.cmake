# Installs the build tree into a fresh prefix and builds a small host against it twice, through
# find_package(kelo) and through pkg-config; each host runs and prints the version text, whose
# numbers are the version of the installed CMake package and of kelo.pc. With only
# the installed flags the host compiles as strict C99, while a bare include of a header below
# core/, utils/ or modules/ (or of an installed header without its kelo/) finds nothing; kelo-pack
# is installed and runs.
#   cmake -DBUILD_DIR= -DCONSUMER= -DWORK= -DGENERATOR= -DC_COMPILER= -DCXX_COMPILER= -DPKG_CONFIG=
#         -DLIBDIR= -DFLAGS= -P installed_consumer.cmake
# The installed library is as large as the build's (over a gigabyte under the sanitizers), so the
# prefix goes as soon as the test ends, whatever its result.
function(fail text)
  file(REMOVE_RECURSE ${WORK}/prefix)
  message(FATAL_ERROR "${text}")
endfunction()

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    fail("${what} failed (${rc}):\n${out}\n${err}")
  endif()
  set(OUT "${out}" PARENT_SCOPE)
endfunction()

function(expect_version what)
  if(NOT OUT MATCHES "([0-9]+\\.[0-9]+\\.[0-9]+)_ALL_")
    fail("${what} printed no version text:\n${OUT}")
  endif()
  if(NOT CMAKE_MATCH_1 STREQUAL package_version OR NOT CMAKE_MATCH_1 STREQUAL pc_version)
    fail("${what}: the library says ${CMAKE_MATCH_1}, the CMake package ${package_version}, kelo.pc ${pc_version}")
  endif()
  message(STATUS "${what}: ${OUT}")
endfunction()

file(REMOVE_RECURSE ${WORK})
set(prefix ${WORK}/prefix)
separate_arguments(flags UNIX_COMMAND "${FLAGS}")
run("cmake --install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
include(${prefix}/${LIBDIR}/cmake/kelo/keloConfigVersion.cmake)
set(package_version ${PACKAGE_VERSION})
set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
run("pkg-config --modversion" ${PKG_CONFIG} --modversion kelo)
string(STRIP "${OUT}" pc_version)

run("configuring the CMake consumer" ${CMAKE_COMMAND} -S ${CONSUMER} -B ${WORK}/cmake -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    "-DCMAKE_C_FLAGS=${FLAGS}" "-DCMAKE_CXX_FLAGS=${FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${FLAGS}")
run("building the CMake consumer" ${CMAKE_COMMAND} --build ${WORK}/cmake)
run("the CMake consumer" ${WORK}/cmake/consumer)
expect_version("find_package consumer")
run("the C++ consumer" ${WORK}/cmake/consumer_cxx)
expect_version("find_package C++ consumer")

run("pkg-config" ${PKG_CONFIG} --cflags --libs kelo)
separate_arguments(pc UNIX_COMMAND "${OUT}")
run("building the pkg-config consumer" ${C_COMPILER} ${flags} ${CONSUMER}/consumer.c ${pc} -o ${WORK}/pc_consumer)
set(ENV{LD_LIBRARY_PATH} ${prefix}/${LIBDIR})
run("the pkg-config consumer" ${WORK}/pc_consumer)
expect_version("pkg-config consumer")

set(strict ${C_COMPILER} -std=c99 -pedantic-errors -Wall -Wextra -Werror -fsyntax-only ${pc})
run("compiling the host as strict C99 with the installed flags" ${strict} ${CONSUMER}/consumer.c)
foreach(internal core/api/kelo_c_api.h utils/kelo_api.h modules/makeup/lip_mask_api.h kelo_c_api.h)
  set(probe ${WORK}/bare_include.c)
  file(WRITE ${probe} "#include \"${internal}\"\nint main(void) { return 0; }\n")
  execute_process(COMMAND ${strict} ${probe} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(rc EQUAL 0 OR NOT err MATCHES "No such file")
    fail("the installed flags reach ${internal} by a bare include (${rc}):\n${err}")
  endif()
endforeach()

run("the installed kelo-pack" ${prefix}/bin/kelo-pack help)
if(NOT OUT MATCHES "wrap-model")
  fail("the installed kelo-pack printed no usage:\n${OUT}")
endif()
file(REMOVE_RECURSE ${prefix})
