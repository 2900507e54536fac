# The same tests with the framework in its UTF-16 form (DialogBoxParamW).
target_sources(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/dialog_framework_test.rc)
target_link_libraries(${target} PRIVATE common_under_test_wide)
