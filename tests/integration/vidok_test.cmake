# The viewer's core runs in this program too: what the DLL shows is compared
# with what the core makes of the same file.
target_link_libraries(${target} PRIVATE vidok_core common_under_test)
add_dependencies(${target} Vidok_wlx)
