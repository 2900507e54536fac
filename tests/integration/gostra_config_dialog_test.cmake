# Copies of the real Gostra DLL are configured; the naming rules of this
# program's support library give the records a save must write.
target_link_libraries(${target} PRIVATE common_under_test)
add_dependencies(${target} Gostra_wcx)
