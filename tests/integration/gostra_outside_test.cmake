# Reads the plug-in's listings back with the host-name parser of the support
# library; runs tzxlist (scripts/setup.sh installs it) as a Unix program.
target_link_libraries(${target} PRIVATE common_under_test)
add_dependencies(${target} Gostra_wcx)
target_sources(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/gostra_outside.cpp)
