# What cmake --install puts down: libkelo.so with the AI library it loads, the C interface under
# include/kelo/, a CMake package (find_package(kelo) gives kelo::kelo), kelo.pc and kelo-pack,
# which makes a host's keys and seals its packages and models. The internal libraries the tests
# and tools link stay in the build tree.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(KELO_INSTALL_HEADER_DIR ${CMAKE_INSTALL_INCLUDEDIR}/kelo)
set(KELO_INSTALL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/kelo)

# Every installed header sits in include/kelo/, included as <kelo/NAME.h>: a host's include path
# holds only the prefix's include folder, so nothing of core/, utils/ or modules/ is reachable by
# a bare include. The headers are staged side by side in the build tree (their includes of one
# another rewritten to bare names) and installed from there.
set(KELO_INSTALLED_HEADERS
  core/api/kelo.h
  core/api/kelo_cxx_api.h
  core/api/frame_formats.h
  core/api/kelo_ai_api.h
  core/api/kelo_ai_types.h
  core/api/kelo_c_api.h
  core/api/kelo_frame_api.h
  core/api/kelo_glcontext_api.h
  core/api/kelo_image_beauty_api.h
  core/api/kelo_package_api.h
  core/api/kelo_animator_api.h
  core/api/kelo_avatar_api.h
  core/api/kelo_physics_api.h
  core/api/kelo_profiling_api.h
  core/api/kelo_query_api.h
  core/api/kelo_render_api.h
  core/api/kelo_settings_api.h
  face_change/face_pose_api.h
  face_change/face_pose_cxx_api.h
  face_change/lvg_image.h
  face_change/mesh_blendshape_api.h
  face_change/mls_api.h
  face_change/point_d.h
  face_change/triangulation_api.h
  face_makeup/face_template_api.h
  face_makeup/face_template_cxx_api.h
  modules/makeup/lip_mask_api.h
  modules/makeup/makeup_geometry_cxx_api.h
  tflib/ssd_bbox.h
  utils/kelo_api.h)
set(KELO_STAGED_INCLUDE_DIR ${PROJECT_BINARY_DIR}/include)
set(staged_headers "")
set(source_headers "")
foreach(header ${KELO_INSTALLED_HEADERS})
  get_filename_component(name ${header} NAME)
  list(APPEND staged_headers ${KELO_STAGED_INCLUDE_DIR}/kelo/${name})
  list(APPEND source_headers ${PROJECT_SOURCE_DIR}/${header})
endforeach()
list(JOIN KELO_INSTALLED_HEADERS "|" header_list)
add_custom_command(OUTPUT ${staged_headers}
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DOUT=${KELO_STAGED_INCLUDE_DIR}/kelo
          -DHEADERS=${header_list} -P ${PROJECT_SOURCE_DIR}/cmake/StageHeaders.cmake
  DEPENDS ${source_headers} ${PROJECT_SOURCE_DIR}/cmake/StageHeaders.cmake
  COMMENT "Staging the installed headers" VERBATIM)
# Staged by whatever builds the library, so any tree that has libkelo.so installs.
add_custom_target(kelo_installed_headers DEPENDS ${staged_headers})
add_dependencies(kelo kelo_installed_headers)
install(FILES ${staged_headers} DESTINATION ${KELO_INSTALL_HEADER_DIR})

# libkelo.so finds the AI library beside itself.
set_target_properties(kelo PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS kelo vivazur EXPORT keloTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT keloTargets NAMESPACE kelo:: DESTINATION ${KELO_INSTALL_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/keloConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/keloConfig.cmake INSTALL_DESTINATION ${KELO_INSTALL_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/keloConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/keloConfig.cmake ${PROJECT_BINARY_DIR}/keloConfigVersion.cmake
        DESTINATION ${KELO_INSTALL_CMAKE_DIR})

# kelo.pc finds its prefix from where it lies, so the tree may be installed under any prefix.
file(RELATIVE_PATH KELO_PC_TO_PREFIX /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
configure_file(${PROJECT_SOURCE_DIR}/cmake/kelo.pc.in ${PROJECT_BINARY_DIR}/kelo.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/kelo.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
