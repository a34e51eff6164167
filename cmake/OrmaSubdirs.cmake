# orma_add_subdirs(): adds every immediate sub-folder of the current source folder that has a
# CMakeLists.txt, in name order, so parallel areas of one subsystem need not share a list file.
macro(orma_add_subdirs)
  file(GLOB _orma_children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _orma_children)
  foreach(_c IN LISTS _orma_children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_c} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_c}/CMakeLists.txt)
      add_subdirectory(${_c})
    endif()
  endforeach()
endmacro()
