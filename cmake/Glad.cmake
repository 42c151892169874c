# The GL loader is generated at build time from Debian's glad; its files are build outputs.
find_program(GLAD_PROGRAM glad REQUIRED)
set(GLAD_OUT_DIR ${CMAKE_BINARY_DIR}/third_party/glad)
add_custom_command(
  OUTPUT ${GLAD_OUT_DIR}/src/gl.c ${GLAD_OUT_DIR}/include/glad/gl.h
  COMMAND ${GLAD_PROGRAM} --api gl:compatibility=3.3,gles2 --reproducible --merge --quiet
          --out-path ${GLAD_OUT_DIR} c --loader
  COMMENT "Generating the GL loader"
  VERBATIM)
add_library(kelo_glad OBJECT ${GLAD_OUT_DIR}/src/gl.c)
target_include_directories(kelo_glad SYSTEM PUBLIC ${GLAD_OUT_DIR}/include)
target_compile_options(kelo_glad PRIVATE -w)
set_target_properties(kelo_glad PROPERTIES C_VISIBILITY_PRESET hidden)
