# The archive code of the Parvel plug-in runs in this program too, with the
# program's own configuration record, so that an open archive's snapshot can be
# checked against a record changed after the opening.
target_sources(${target} PRIVATE
  ${PROJECT_SOURCE_DIR}/parvel_wcx/parvel_config.cpp
  ${PROJECT_SOURCE_DIR}/parvel_wcx/parvel_config_win.cpp
  ${PROJECT_SOURCE_DIR}/parvel_wcx/listing.cpp
  ${PROJECT_SOURCE_DIR}/parvel_wcx/file_data.cpp
  ${PROJECT_SOURCE_DIR}/parvel_wcx/archive_win.cpp
  ${BSDOS_SOURCES} ${BSDOS_VIEW_SOURCES})
target_link_libraries(${target} PRIVATE common_under_test)
add_dependencies(${target} Parvel_wcx)
