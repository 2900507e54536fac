# The new-image builders, compiled into the benchmark as into the plug-in.
target_sources(bench_${name} PRIVATE ${PROJECT_SOURCE_DIR}/bsdos/disk_formats.cpp ${BSDOS_SOURCES})
target_link_libraries(bench_${name} PRIVATE common_under_test)
