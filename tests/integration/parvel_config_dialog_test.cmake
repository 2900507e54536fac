# The Parvel configuration dialog with its template and the configuration code,
# compiled into this program as into the plug-in (8-bit text), next to copies
# of the real DLL.
target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/parvel_wcx/Parvel.rc
  ${PROJECT_SOURCE_DIR}/parvel_wcx/config_dialog.cpp
  ${PROJECT_SOURCE_DIR}/parvel_wcx/config_dialog_win.cpp
  ${PROJECT_SOURCE_DIR}/parvel_wcx/parvel_config.cpp
  ${PROJECT_SOURCE_DIR}/parvel_wcx/parvel_config_win.cpp)
target_link_libraries(${target} PRIVATE common_under_test)
add_dependencies(${target} Parvel_wcx)
