# The archive code of the Parvel plug-in runs in this program too, with the
# program's own configuration record, so that an open archive's snapshot can be
# checked against a record changed after the opening.
target_link_libraries(${target} PRIVATE parvel_core bsdos_core common_under_test)
add_dependencies(${target} Parvel_wcx)
