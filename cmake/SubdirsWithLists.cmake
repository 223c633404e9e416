# pq_add_subdirs_with_lists(): adds every sub-folder of the current folder that
# has a CMakeLists.txt, so tests and benchmarks of a new piece join the build
# without editing their parent.
function(pq_add_subdirs_with_lists)
  file(GLOB pq_subdirs LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(dir ${pq_subdirs})
    if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
