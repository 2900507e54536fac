# The Parvel configuration dialog with its template and the configuration code,
# compiled into this program as into the plug-in (8-bit text), next to copies
# of the real DLL.
target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/parvel_wcx/Parvel.rc)
target_link_libraries(${target} PRIVATE parvel_core bsdos_core common_under_test)
add_dependencies(${target} Parvel_wcx)
