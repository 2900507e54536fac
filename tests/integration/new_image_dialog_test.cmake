# The new-image dialog with its template, compiled into this program as into the
# Parvel packer plug-in (8-bit text).
target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/parvel_wcx/Parvel.rc)
target_link_libraries(${target} PRIVATE bsdos_core common_under_test)
