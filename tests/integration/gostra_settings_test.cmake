# The Gostra plug-in's configuration code runs in this program too, from copies
# of the real DLL, so that what it read from a settings file can be inspected.
target_link_libraries(${target} PRIVATE gostra_core common_under_test)
add_dependencies(${target} Gostra_wcx)
