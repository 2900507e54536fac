# The packer plug-ins' configuration code runs in this program too, from copies
# of the real DLLs, so that what it read from a settings file and wrote to it
# can be inspected, plug-in beside plug-in.
target_link_libraries(${target} PRIVATE parvel_core gostra_core lumeck_core bsdos_core common_under_test)
add_dependencies(${target} Parvel_wcx Gostra_wcx Lumeck_wcx)
