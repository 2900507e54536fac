# The new-image dialog with its template, compiled into this program as into the
# Parvel packer plug-in (8-bit text).
target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/parvel_wcx/Parvel.rc
  ${BSDOS_SOURCES} ${BSDOS_NEW_IMAGE_SOURCES})
target_link_libraries(${target} PRIVATE common_under_test)
