# Copies of the real plug-in with seams (creation times, failing system calls);
# every tape written is read by tzxlist and converted by tapeconv.
target_link_libraries(${target} PRIVATE common_under_test)
add_dependencies(${target} Gostra_wcx)
target_sources(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/gostra_hooks.cpp ${CMAKE_CURRENT_SOURCE_DIR}/gostra_calls.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/gostra_outside.cpp)
