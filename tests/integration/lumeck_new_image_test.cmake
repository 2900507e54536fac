# The memory of the process is watched while a huge image is made.
target_link_libraries(${target} PRIVATE common_under_test psapi)
