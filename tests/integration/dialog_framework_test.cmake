# The framework in the plug-ins' 8-bit form, with a test dialog of its own.
target_sources(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/dialog_framework_test.rc)
target_link_libraries(${target} PRIVATE common_under_test)
