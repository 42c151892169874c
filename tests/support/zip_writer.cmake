# The in-memory ZIP writer, shared by the tests and the packing tool (whichever comes first defines it).
include_guard(GLOBAL)
find_package(ZLIB REQUIRED)
add_library(kelo_test_zip STATIC ${CMAKE_CURRENT_LIST_DIR}/zip_writer.cpp)
target_compile_options(kelo_test_zip PRIVATE ${KELO_WARNINGS})
target_include_directories(kelo_test_zip PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(kelo_test_zip PUBLIC ZLIB::ZLIB)
