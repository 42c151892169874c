# The mesh and blendshape package writer, shared by the tests and the mesh fuzz seeds.
include_guard(GLOBAL)
add_library(kelo_test_mesh_writer STATIC ${CMAKE_CURRENT_LIST_DIR}/mesh_package_writer.cpp)
target_compile_options(kelo_test_mesh_writer PRIVATE ${KELO_WARNINGS})
target_include_directories(kelo_test_mesh_writer PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(kelo_test_mesh_writer PUBLIC kelo_deps)
