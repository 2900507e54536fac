# Building the deliverables and the native libraries.
#
# The support library (common/) is compiled into each deliverable with that
# deliverable's text width and error caption, so it is a list of sources rather
# than one library.

# The project's version for the code (project_version.h), as the version
# resource has it.
configure_file(${PROJECT_SOURCE_DIR}/cmake/project_version.h.in
  ${PROJECT_BINARY_DIR}/generated/project_version.h @ONLY)
include_directories(${PROJECT_BINARY_DIR}/generated)

set(COMMON_PORTABLE_SOURCES
  ${PROJECT_SOURCE_DIR}/common/status.cpp
  ${PROJECT_SOURCE_DIR}/common/fatal.cpp
  ${PROJECT_SOURCE_DIR}/common/heap.cpp
  ${PROJECT_SOURCE_DIR}/common/string.cpp
  ${PROJECT_SOURCE_DIR}/common/list.cpp
  ${PROJECT_SOURCE_DIR}/common/unique.cpp
  ${PROJECT_SOURCE_DIR}/common/counting_set.cpp
  ${PROJECT_SOURCE_DIR}/common/naming.cpp
  ${PROJECT_SOURCE_DIR}/common/settings.cpp
  ${PROJECT_SOURCE_DIR}/common/naming_settings.cpp
  ${PROJECT_SOURCE_DIR}/common/about_text.cpp
)
set(COMMON_WINDOWS_SOURCES
  ${PROJECT_SOURCE_DIR}/common/os_win.cpp
  ${PROJECT_SOURCE_DIR}/common/error_display_win.cpp
  ${PROJECT_SOURCE_DIR}/common/file_handle_win.cpp
  ${PROJECT_SOURCE_DIR}/common/settings_win.cpp
  ${PROJECT_SOURCE_DIR}/common/dialog_win.cpp
)

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(PLUGIN_BITS 64)
else()
  set(PLUGIN_BITS 32)
endif()

# add_plugin(<name> KIND wcx|wdx CAPTION <text> DEF <file> DESCRIPTION <text>
#            [WIDE] [RC <file>] SOURCES ...)
# Builds <name>.<kind> (32-bit) or <name>.<kind>64 (64-bit) into bin/; the
# target is <name>_<kind>. Every deliverable carries a version resource (the
# project's version, DESCRIPTION, its file name); RC adds its own resource script
# (dialog templates). Every export named in the .def file must be defined, with
# the host's type, in a source that ends with #include PLUGIN_EXPORT_CHECKS.
function(add_plugin name)
  cmake_parse_arguments(P "WIDE" "KIND;CAPTION;DEF;DESCRIPTION;RC" "SOURCES;COMMON" ${ARGN})
  if(NOT P_COMMON)
    set(P_COMMON ${COMMON_PORTABLE_SOURCES} ${COMMON_WINDOWS_SOURCES})
  endif()
  # The packer and the content plug-in may share a name (Parvel): the target is
  # named after the kind as well.
  set(target ${name}_${P_KIND})
  set(suffix ".${P_KIND}")
  if(PLUGIN_BITS EQUAL 64)
    set(suffix ".${P_KIND}64")
  endif()
  set(VERSION_FILE_NAME "${name}${suffix}")
  set(VERSION_INTERNAL_NAME "${name}")
  set(VERSION_DESCRIPTION "${P_DESCRIPTION}")
  set(version_rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${version_rc} @ONLY)
  set(export_checks ${CMAKE_CURRENT_BINARY_DIR}/${target}_export_checks.h)
  write_export_checks(${P_DEF} ${export_checks})
  add_library(${target} SHARED ${P_SOURCES} ${P_COMMON}
    ${PROJECT_SOURCE_DIR}/common/new_delete_win.cpp ${P_DEF} ${version_rc} ${P_RC})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${name} PREFIX "" SUFFIX "${suffix}"
    RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
  if(P_WIDE)
    set(wide 1)
  else()
    set(wide 0)
  endif()
  target_compile_definitions(${target} PRIVATE
    "PLUGIN_ERROR_CAPTION=\"${P_CAPTION}\"" COMMON_TEXT_WIDE=${wide}
    "PLUGIN_EXPORT_CHECKS=\"${export_checks}\"")
  target_compile_options(${target} PRIVATE -fno-exceptions -fno-rtti)
  # Only the .def file's names leave the DLL: without this, a .def that lists
  # nothing yet would make the linker export every symbol.
  target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++
    -Wl,--enable-stdcall-fixup -Wl,--exclude-all-symbols)
  target_link_libraries(${target} PRIVATE user32 gdi32 kernel32)
endfunction()

# The exports of a .def file as checks that the function behind each name has
# the host's type for it (common/host_exports.h): in the 32-bit build a wrong
# calling convention or parameter list fails the build instead of the host.
function(write_export_checks def out)
  file(STRINGS ${def} lines)
  set(text "// Generated from ${def}: every export has the host's type.\n")
  foreach(line ${lines})
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^(LIBRARY|EXPORTS)")
      continue()
    endif()
    if(line MATCHES "=")
      message(FATAL_ERROR "${def}: '${line}' exports a function under another name; "
        "define a function with the host's name and type instead")
    endif()
    string(APPEND text "HOST_EXPORT_CHECK(${line})\n")
  endforeach()
  file(CONFIGURE OUTPUT ${out} CONTENT "${text}" @ONLY)
endfunction()

# add_native_library(<name> SOURCES ...): portable code for the unit tests and
# fuzzers, linked into the unit-test program automatically.
function(add_native_library name)
  cmake_parse_arguments(N "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${N_SOURCES})
  target_link_libraries(${name} PUBLIC ${N_LIBS} common_native)
  set_property(GLOBAL APPEND PROPERTY NATIVE_TEST_LIBS ${name})
endfunction()

# test_fixtures: images and byte helpers for tests, samples and benchmarks
# (tests/fixtures/*.cpp, plain C++ that builds natively and for Windows).
function(add_test_fixtures)
  file(GLOB FIXTURE_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/fixtures/*.cpp)
  add_library(test_fixtures STATIC ${FIXTURE_SOURCES})
endfunction()
