# The packing frame runs in this program too, from the plug-in's library, so
# that tests can hand it new images in place of the new-image dialog; the real
# DLL is loaded for everything else.
target_link_libraries(${target} PRIVATE parvel_core bsdos_core common_under_test)
add_dependencies(${target} Parvel_wcx)
