# pq_add_window_library(TARGET [EXCEPT SOURCE...]): the window library of the
# current folder, made of every .cpp there but the ones named (the folder's
# GUI-free part, its tools). A window's new file joins it without an edit
# here; pqdesk links every window library (app/CMakeLists.txt), so a window
# folder's CMakeLists.txt is all a new folder needs.
function(pq_add_window_library target)
  cmake_parse_arguments(W "" "" "EXCEPT" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(source IN LISTS W_EXCEPT)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${source})
  endforeach()
  add_library(${target} STATIC ${sources})
  set_property(GLOBAL APPEND PROPERTY PQ_WINDOW_LIBRARIES ${target})
endfunction()
