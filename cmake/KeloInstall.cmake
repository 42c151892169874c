# What cmake --install puts down: libkelo.so with the AI library it loads, the C interface under
# include/kelo/, a CMake package (find_package(kelo) gives kelo::kelo) and kelo.pc. The internal
# libraries the tests and tools link stay in the build tree.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(KELO_INSTALL_HEADER_DIR ${CMAKE_INSTALL_INCLUDEDIR}/kelo)
set(KELO_INSTALL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/kelo)

# The two headers a host includes sit at the top, as <kelo/kelo.h> and <kelo/kelo_cxx_api.h>;
# what they include keeps its source path below include/kelo/, so the headers include one another
# as in the source tree.
set(KELO_INSTALLED_HEADERS
  core/api/frame_formats.h
  core/api/kelo_ai_api.h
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
foreach(header ${KELO_INSTALLED_HEADERS})
  get_filename_component(dir ${header} DIRECTORY)
  install(FILES ${PROJECT_SOURCE_DIR}/${header} DESTINATION ${KELO_INSTALL_HEADER_DIR}/${dir})
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/core/api/kelo.h ${PROJECT_SOURCE_DIR}/core/api/kelo_cxx_api.h
        DESTINATION ${KELO_INSTALL_HEADER_DIR})

# libkelo.so finds the AI library beside itself.
set_target_properties(kelo PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS kelo vivazur EXPORT keloTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} ${KELO_INSTALL_HEADER_DIR})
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
