# Folder conventions, so parallel work never edits the same list:
#  - kelo_add_folder_sources(): every .cpp/.c of the current folder goes into the library;
#  - kelo_add_subfolders(): every immediate subfolder with a CMakeLists.txt is added.
function(kelo_add_folder_sources)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(srcs)
    target_sources(kelo_objects PRIVATE ${srcs})
  endif()
endfunction()

function(kelo_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

function(kelo_folder)
  kelo_add_folder_sources()
  kelo_add_subfolders()
endfunction()
