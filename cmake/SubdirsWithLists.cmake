# pq_add_subdirs_with_lists([EXCEPT NAME...]): adds every sub-folder of the
# current folder that has a CMakeLists.txt (but the ones named), so a new
# piece, its tests and benchmarks join the build without editing their parent.
function(pq_add_subdirs_with_lists)
  cmake_parse_arguments(S "" "" "EXCEPT" ${ARGN})
  file(GLOB pq_subdirs LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(dir ${pq_subdirs})
    get_filename_component(name ${dir} NAME)
    if(name IN_LIST S_EXCEPT)
      continue()
    endif()
    if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
