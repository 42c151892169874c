# The GL loader is generated at build time from Debian's glad; its files are build outputs.
# glad 2 names its loader gladLoadGL(loadfunc), which is the name of our glad-1 style
# entry (core/gl/gl_api.h); the generated files are copied with that one symbol renamed.
if(CMAKE_SCRIPT_MODE_FILE)
  # cmake -P mode: GLAD_IN and GLAD_OUT name one generated file and its renamed copy.
  file(READ ${GLAD_IN} text)
  string(REGEX REPLACE "([^A-Za-z0-9_])gladLoadGL\\(" "\\1glad2LoadGL(" text "${text}")
  file(WRITE ${GLAD_OUT}.tmp "${text}")
  file(RENAME ${GLAD_OUT}.tmp ${GLAD_OUT})
  return()
endif()

find_program(GLAD_PROGRAM glad REQUIRED)
set(GLAD_OUT_DIR ${CMAKE_BINARY_DIR}/third_party/glad)
set(GLAD_RAW_DIR ${GLAD_OUT_DIR}/generated)
add_custom_command(
  OUTPUT ${GLAD_OUT_DIR}/src/gl.c ${GLAD_OUT_DIR}/include/glad/gl.h
  COMMAND ${GLAD_PROGRAM} --api gl:compatibility=3.3,gles2 --reproducible --merge --quiet
          --out-path ${GLAD_RAW_DIR} c --loader
  COMMAND ${CMAKE_COMMAND} -E make_directory ${GLAD_OUT_DIR}/src ${GLAD_OUT_DIR}/include/glad
  COMMAND ${CMAKE_COMMAND} -DGLAD_IN=${GLAD_RAW_DIR}/src/gl.c -DGLAD_OUT=${GLAD_OUT_DIR}/src/gl.c
          -P ${CMAKE_CURRENT_LIST_FILE}
  COMMAND ${CMAKE_COMMAND} -DGLAD_IN=${GLAD_RAW_DIR}/include/glad/gl.h
          -DGLAD_OUT=${GLAD_OUT_DIR}/include/glad/gl.h -P ${CMAKE_CURRENT_LIST_FILE}
  DEPENDS ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "Generating the GL loader"
  VERBATIM)
# The name of each GL enum value, for lines that give a value by its name (core/gl/gl_enum_names.h).
add_custom_command(
  OUTPUT ${GLAD_OUT_DIR}/include/glad/gl_enum_names.inc
  COMMAND ${CMAKE_COMMAND} -DGL_HEADER=${GLAD_OUT_DIR}/include/glad/gl.h
          -DNAMES_OUT=${GLAD_OUT_DIR}/include/glad/gl_enum_names.inc -P ${CMAKE_CURRENT_LIST_DIR}/GLEnumNames.cmake
  DEPENDS ${GLAD_OUT_DIR}/include/glad/gl.h ${CMAKE_CURRENT_LIST_DIR}/GLEnumNames.cmake
  COMMENT "Naming the GL enum values"
  VERBATIM)
add_library(kelo_glad OBJECT ${GLAD_OUT_DIR}/src/gl.c ${GLAD_OUT_DIR}/include/glad/gl_enum_names.inc)
target_include_directories(kelo_glad SYSTEM PUBLIC ${GLAD_OUT_DIR}/include)
target_compile_options(kelo_glad PRIVATE -w)
