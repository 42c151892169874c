# Debian's packages, found the standard way. kelo_deps carries them to the library and the tests.
find_package(PkgConfig REQUIRED)
find_package(spdlog REQUIRED)
find_package(fmt REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(jsoncpp REQUIRED)
find_package(glm REQUIRED)
find_package(Eigen3 REQUIRED NO_MODULE)
find_package(tsl-robin-map REQUIRED)
find_package(Qhull REQUIRED)
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
find_package(astcenc REQUIRED)
find_package(Threads REQUIRED)
# The reference GLSL front end reads shader text before the driver does (core/gl/shader_text_tree.*);
# its config also names the validator glslang-tools installs. It is built without run-time type
# information, which the sanitizer's vptr check needs of each class a source calls: the sources
# that use its classes leave that one check out.
find_package(glslang REQUIRED)
set(KELO_GLSLANG_USER_OPTIONS "")
if(KELO_SANITIZE)
  set(KELO_GLSLANG_USER_OPTIONS -fno-sanitize=vptr)
endif()
set_source_files_properties(core/gl/shader_text_tree.cpp core/gl/shader_text_preprocess.cpp core/gl/glslang_run.cpp
                            PROPERTIES COMPILE_OPTIONS "${KELO_GLSLANG_USER_OPTIONS}")
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(WEBP REQUIRED IMPORTED_TARGET libwebp libwebpdemux)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
# Patterns items and packages give over names are matched by RE2, in linear time and bounded stack:
# the two libraries link it, and no header of theirs names it.
find_library(RE2_LIBRARY re2 REQUIRED)
find_path(RAPIDJSON_INCLUDE_DIR rapidjson/document.h REQUIRED)
find_path(STB_INCLUDE_DIR stb/stb_image.h REQUIRED)

if(TARGET astcenc::astcenc)
  set(KELO_ASTCENC astcenc::astcenc)
else()
  set(KELO_ASTCENC astcenc::astcenc-native)
endif()

add_library(kelo_deps INTERFACE)
target_link_libraries(kelo_deps INTERFACE
  spdlog::spdlog fmt::fmt nlohmann_json::nlohmann_json JsonCpp::JsonCpp glm::glm Eigen3::Eigen
  tsl::robin_map Qhull::qhull_r OpenGL::EGL ${KELO_ASTCENC}
  PkgConfig::SODIUM PkgConfig::WEBP PkgConfig::BULLET glslang::glslang glslang::glslang-default-resource-limits
  Threads::Threads ${CMAKE_DL_LIBS})
target_include_directories(kelo_deps SYSTEM INTERFACE ${RAPIDJSON_INCLUDE_DIR} ${STB_INCLUDE_DIR})
