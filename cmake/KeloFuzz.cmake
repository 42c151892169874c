# Fuzz targets live in fuzz/<area>/fuzz_<name>.cpp with seed corpora in fuzz/<area>/corpus/<name>/.
# Every build replays each corpus through the target's entry function (a ctest); with KELO_FUZZ
# (clang) the libFuzzer executables are built too:
#   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DKELO_FUZZ=ON -DKELO_BUILD_BENCH=OFF
#   build-fuzz/fuzz/<area>/fuzz_<name> fuzz/<area>/corpus/<name> -max_total_time=300
# The sanitizer runtime is shared (the library is), and libFuzzer's executable loads it after the
# C++ runtime; targets that make a GL context keep Mesa's own leaks out of the report:
#   ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0 UBSAN_OPTIONS=halt_on_error=1
# The replays' main, compiled once for all of them.
add_library(kelo_fuzz_replay_main OBJECT ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
target_compile_options(kelo_fuzz_replay_main PRIVATE ${KELO_WARNINGS})

function(kelo_fuzz_area)
  file(GLOB targets CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_*.cpp)
  foreach(t ${targets})
    get_filename_component(name ${t} NAME_WE)
    string(REGEX REPLACE "^fuzz_" "" corpus ${name})
    add_executable(replay_${name} ${t} $<TARGET_OBJECTS:kelo_fuzz_replay_main>)
    target_compile_options(replay_${name} PRIVATE ${KELO_WARNINGS})
    target_include_directories(replay_${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(replay_${name} PRIVATE kelo_internal ${ARGN})
    add_test(NAME fuzz_replay_${corpus} COMMAND replay_${name} ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${corpus})
    if(KELO_FUZZ)
      add_executable(${name} ${t})
      target_compile_options(${name} PRIVATE ${KELO_WARNINGS})
      target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
      target_link_libraries(${name} PRIVATE kelo_internal ${ARGN})
      target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    endif()
  endforeach()
  kelo_set_directory_costs()
endfunction()

# Seeds a writer of ours makes at test time: the area's seed_main.cpp, linked with the libraries
# given, writes them, and the target fuzz_<name> replays them beside its checked-in corpus.
function(kelo_fuzz_generated_seeds name)
  add_executable(kelo_fuzz_${name}_seeds seed_main.cpp)
  target_compile_options(kelo_fuzz_${name}_seeds PRIVATE ${KELO_WARNINGS})
  target_link_libraries(kelo_fuzz_${name}_seeds PRIVATE ${ARGN})
  set(seeds ${CMAKE_CURRENT_BINARY_DIR}/seeds)
  add_test(NAME fuzz_${name}_seeds COMMAND kelo_fuzz_${name}_seeds ${seeds})
  set_tests_properties(fuzz_${name}_seeds PROPERTIES FIXTURES_SETUP ${name}_seeds)
  add_test(NAME fuzz_replay_${name}_generated COMMAND replay_fuzz_${name} ${seeds})
  set_tests_properties(fuzz_replay_${name}_generated PROPERTIES FIXTURES_REQUIRED ${name}_seeds)
endfunction()
