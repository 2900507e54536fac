# The tapes are built with the shared tape builder; the plug-in is loaded from
# copies of the real DLL.
target_link_libraries(${target} PRIVATE common_under_test)
add_dependencies(${target} Gostra_wcx)
target_sources(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/gostra_hooks.cpp)
