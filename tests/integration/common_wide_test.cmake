target_link_libraries(${target} PRIVATE common_under_test_wide)
