# The new-image builders, from the library the plug-in links.
target_link_libraries(bench_${name} PRIVATE bsdos_core common_under_test)
