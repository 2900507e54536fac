# The Gostra plug-in's configuration code runs in this program too, from copies
# of the real DLL, so that what it read from a settings file can be inspected.
target_sources(${target} PRIVATE
  ${PROJECT_SOURCE_DIR}/gostra_wcx/gostra_config.cpp
  ${PROJECT_SOURCE_DIR}/gostra_wcx/gostra_config_win.cpp)
target_link_libraries(${target} PRIVATE common_under_test)
add_dependencies(${target} Gostra_wcx)
