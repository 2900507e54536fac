# The packing frame runs in this program too, compiled from the plug-in's
# sources, so that tests can hand it new images in place of the new-image
# dialog; the real DLL is loaded for everything else.
target_sources(${target} PRIVATE
  ${PROJECT_SOURCE_DIR}/parvel_wcx/parvel_config.cpp
  ${PROJECT_SOURCE_DIR}/parvel_wcx/parvel_config_win.cpp
  ${PROJECT_SOURCE_DIR}/parvel_wcx/pack_volume.cpp
  ${PROJECT_SOURCE_DIR}/parvel_wcx/delete_volume.cpp
  ${PROJECT_SOURCE_DIR}/parvel_wcx/image_file_win.cpp
  ${PROJECT_SOURCE_DIR}/parvel_wcx/update_win.cpp
  ${BSDOS_SOURCES} ${BSDOS_VIEW_SOURCES} ${BSDOS_WRITE_SOURCES})
target_link_libraries(${target} PRIVATE common_under_test)
add_dependencies(${target} Parvel_wcx)
