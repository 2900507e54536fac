# Building the deliverables and the libraries of portable code.
#
# The support library (common/) is compiled into each deliverable with that
# deliverable's text width and error caption, so it is a list of sources rather
# than one library. Each plug-in's own code is one library (<name>_core) that
# its Windows DLL, its Linux library and its tests link.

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
  ${PROJECT_SOURCE_DIR}/common/profile_settings.cpp
  ${PROJECT_SOURCE_DIR}/common/profile_text.cpp
  ${PROJECT_SOURCE_DIR}/common/naming_settings.cpp
  ${PROJECT_SOURCE_DIR}/common/about_text.cpp
  ${PROJECT_SOURCE_DIR}/common/about_box.cpp
  ${PROJECT_SOURCE_DIR}/common/utf.cpp
  ${PROJECT_SOURCE_DIR}/common/source_list.cpp
  ${PROJECT_SOURCE_DIR}/common/trdos_file.cpp
  ${PROJECT_SOURCE_DIR}/common/dos_time.cpp
  ${PROJECT_SOURCE_DIR}/common/file_handle.cpp
  ${PROJECT_SOURCE_DIR}/common/temp_file.cpp
  ${PROJECT_SOURCE_DIR}/common/image_update.cpp
  ${PROJECT_SOURCE_DIR}/common/host_name_dialog.cpp
)
set(COMMON_WINDOWS_SOURCES
  ${PROJECT_SOURCE_DIR}/common/os_win.cpp
  ${PROJECT_SOURCE_DIR}/common/error_display_win.cpp
  ${PROJECT_SOURCE_DIR}/common/file_handle_win.cpp
  ${PROJECT_SOURCE_DIR}/common/settings_win.cpp
  ${PROJECT_SOURCE_DIR}/common/dialog_win.cpp
  ${PROJECT_SOURCE_DIR}/common/folder_files_win.cpp
  ${PROJECT_SOURCE_DIR}/common/system_path_win.cpp
  ${PROJECT_SOURCE_DIR}/common/file_ops_win.cpp
  ${PROJECT_SOURCE_DIR}/common/dos_time_win.cpp
  ${PROJECT_SOURCE_DIR}/common/host_record_win.cpp
)
# Everything of the POSIX side but the process's own services (os_posix.cpp in
# the Linux libraries, a stand-in in the native tests).
set(COMMON_POSIX_SOURCES
  ${PROJECT_SOURCE_DIR}/common/error_display_posix.cpp
  ${PROJECT_SOURCE_DIR}/common/file_handle_posix.cpp
  ${PROJECT_SOURCE_DIR}/common/settings_posix.cpp
  ${PROJECT_SOURCE_DIR}/common/system_path_posix.cpp
  ${PROJECT_SOURCE_DIR}/common/file_ops_posix.cpp
  ${PROJECT_SOURCE_DIR}/common/dos_time_posix.cpp
  ${PROJECT_SOURCE_DIR}/common/host_record_posix.cpp
  ${PROJECT_SOURCE_DIR}/common/host_services.cpp
  ${PROJECT_SOURCE_DIR}/common/dialog_posix.cpp
  ${PROJECT_SOURCE_DIR}/common/folder_files_posix.cpp
)

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(PLUGIN_BITS 64)
else()
  set(PLUGIN_BITS 32)
endif()

# Compile options of the code that goes into a deliverable: no exceptions and no
# run-time type information. The native test build keeps both, since tests
# derive from the plug-ins' interfaces.
if(WIN32 OR PLUGINS_ONLY)
  set(DELIVERABLE_OPTIONS -fno-exceptions -fno-rtti)
else()
  set(DELIVERABLE_OPTIONS "")
endif()

# add_plugin_core(<target> SOURCES ... [WINDOWS ...] [POSIX ...] [LIBS ...]):
# the portable code of one plug-in (or of an area the plug-ins share) and its
# platform files as the build chooses them, as one static library that the
# deliverable, its tests and its fuzzers link. The support library (common/) is
# not in it: each deliverable compiles that with its own caption and width.
function(add_plugin_core target)
  cmake_parse_arguments(C "" "" "SOURCES;WINDOWS;POSIX;LIBS" ${ARGN})
  if(WIN32)
    add_library(${target} STATIC ${C_SOURCES} ${C_WINDOWS})
  else()
    add_library(${target} STATIC ${C_SOURCES} ${C_POSIX})
    set_property(GLOBAL APPEND PROPERTY NATIVE_TEST_LIBS ${target})
  endif()
  target_compile_options(${target} PRIVATE ${DELIVERABLE_OPTIONS})
  target_link_libraries(${target} PUBLIC ${C_LIBS})
endfunction()

# add_plugin(<name> KIND wcx|wdx|wlx CAPTION <text> DEF <file> DESCRIPTION <text>
#            [WIDE] [RC <file>] [POSIX_DEF <file>] [WINDOWS_DEF <file>]
#            CORE <target> SOURCES ... [WINDOWS ...] [POSIX ...])
# Windows: builds <name>.<kind> (32-bit) or <name>.<kind>64 (64-bit) into bin/;
# every DLL carries a version resource (the project's version, DESCRIPTION, its
# file name); RC adds its own resource script (dialog templates). Its exports
# are the .def file's names and those of WINDOWS_DEF (exports only the DLL
# has). Linux: builds <name>.<kind>, a shared library whose only exports are
# the .def file's names, those of POSIX_DEF (exports only the Linux library
# has) and ExtensionInitialize; a lister plug-in (wlx) draws in the host's
# GTK2 and links it. The target is <name>_<kind>. Every export named in the
# .def file must be defined, with the host's type, in a source that ends with
# #include PLUGIN_EXPORT_CHECKS; those of POSIX_DEF in a POSIX source that ends
# with #include PLUGIN_POSIX_EXPORT_CHECKS, those of WINDOWS_DEF in a Windows
# source that ends with #include PLUGIN_WINDOWS_EXPORT_CHECKS.
function(add_plugin name)
  cmake_parse_arguments(P "WIDE" "KIND;CAPTION;DEF;DESCRIPTION;RC;CORE;POSIX_DEF;WINDOWS_DEF" "SOURCES;WINDOWS;POSIX"
    ${ARGN})
  # The packer and the content plug-in may share a name (Parvel): the target is
  # named after the kind as well.
  set(target ${name}_${P_KIND})
  set(export_checks ${CMAKE_CURRENT_BINARY_DIR}/${target}_export_checks.h)
  write_export_checks(${P_DEF} ${export_checks})
  if(P_WIDE)
    set(wide 1)
  else()
    set(wide 0)
  endif()
  if(WIN32)
    set(suffix ".${P_KIND}")
    if(PLUGIN_BITS EQUAL 64)
      set(suffix ".${P_KIND}64")
    endif()
    set(VERSION_FILE_NAME "${name}${suffix}")
    set(VERSION_INTERNAL_NAME "${name}")
    set(VERSION_DESCRIPTION "${P_DESCRIPTION}")
    set(version_rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${version_rc} @ONLY)
    set(dll_def ${P_DEF})
    if(P_WINDOWS_DEF)
      # The linker takes one .def file: both lists in one.
      set(dll_def ${CMAKE_CURRENT_BINARY_DIR}/${target}.def)
      write_merged_def(${name} "${P_DEF};${P_WINDOWS_DEF}" ${dll_def})
      set(windows_export_checks ${CMAKE_CURRENT_BINARY_DIR}/${target}_windows_export_checks.h)
      write_export_checks(${P_WINDOWS_DEF} ${windows_export_checks})
    endif()
    add_library(${target} SHARED ${P_SOURCES} ${P_WINDOWS} ${COMMON_PORTABLE_SOURCES} ${COMMON_WINDOWS_SOURCES}
      ${PROJECT_SOURCE_DIR}/common/new_delete.cpp ${dll_def} ${version_rc} ${P_RC})
    if(P_WINDOWS_DEF)
      target_compile_definitions(${target} PRIVATE "PLUGIN_WINDOWS_EXPORT_CHECKS=\"${windows_export_checks}\"")
    endif()
    # Only the .def file's names leave the DLL: without this, a .def that lists
    # nothing yet would make the linker export every symbol.
    target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++
      -Wl,--enable-stdcall-fixup -Wl,--exclude-all-symbols)
    target_link_libraries(${target} PRIVATE ${P_CORE} user32 gdi32 kernel32)
  else()
    set(suffix ".${P_KIND}")
    set(version_script ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
    write_version_script("${P_DEF};${P_POSIX_DEF}" ${version_script})
    if(P_POSIX_DEF)
      set(posix_export_checks ${CMAKE_CURRENT_BINARY_DIR}/${target}_posix_export_checks.h)
      write_export_checks(${P_POSIX_DEF} ${posix_export_checks})
    endif()
    add_library(${target} MODULE ${P_SOURCES} ${P_POSIX} ${COMMON_PORTABLE_SOURCES} ${COMMON_POSIX_SOURCES}
      ${PROJECT_SOURCE_DIR}/common/os_posix.cpp ${PROJECT_SOURCE_DIR}/common/new_delete.cpp)
    # Everything but the host's names stays inside: the library's own
    # allocation operators above all, which must not replace the host's.
    target_link_options(${target} PRIVATE -Wl,--version-script=${version_script}
      -Wl,--as-needed -static-libstdc++ -static-libgcc)
    # Every symbol resolved inside; a fuzzing build leaves its coverage hooks
    # to the fuzzer that loads the library.
    if(NOT FUZZ)
      target_link_options(${target} PRIVATE -Wl,-z,defs)
    endif()
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${version_script})
    if(P_POSIX_DEF)
      target_compile_definitions(${target} PRIVATE "PLUGIN_POSIX_EXPORT_CHECKS=\"${posix_export_checks}\"")
    endif()
    find_package(Threads REQUIRED)
    target_link_libraries(${target} PRIVATE ${P_CORE} Threads::Threads ${CMAKE_DL_LIBS})
    if(P_KIND STREQUAL "wlx")
      # The host (Double Commander's GTK2 build) has the toolkit loaded.
      find_package(PkgConfig REQUIRED)
      pkg_check_modules(GTK2 REQUIRED IMPORTED_TARGET gtk+-2.0)
      target_link_libraries(${target} PRIVATE PkgConfig::GTK2)
    endif()
  endif()
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${name} PREFIX "" SUFFIX "${suffix}"
    RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
  target_compile_definitions(${target} PRIVATE
    "PLUGIN_ERROR_CAPTION=\"${P_CAPTION}\"" COMMON_TEXT_WIDE=${wide}
    "PLUGIN_EXPORT_CHECKS=\"${export_checks}\"")
  target_compile_options(${target} PRIVATE ${DELIVERABLE_OPTIONS})
endfunction()

# The export lines of a .def file (no LIBRARY or EXPORTS line, comment or blank).
function(read_def_exports def out)
  file(STRINGS ${def} lines)
  set(exports "")
  foreach(line ${lines})
    string(STRIP "${line}" line)
    if(NOT line STREQUAL "" AND NOT line MATCHES "^(LIBRARY|EXPORTS|;)")
      list(APPEND exports "${line}")
    endif()
  endforeach()
  set(${out} ${exports} PARENT_SCOPE)
endfunction()

# The exports of a .def file as checks that the function behind each name has
# the host's type for it (common/host_exports.h): in the 32-bit build a wrong
# calling convention or parameter list fails the build instead of the host.
function(write_export_checks def out)
  read_def_exports(${def} exports)
  set(text "// Generated from ${def}: every export has the host's type.\n")
  foreach(line ${exports})
    if(line MATCHES "=")
      message(FATAL_ERROR "${def}: '${line}' exports a function under another name; "
        "define a function with the host's name and type instead")
    endif()
    string(APPEND text "HOST_EXPORT_CHECK(${line})\n")
  endforeach()
  file(CONFIGURE OUTPUT ${out} CONTENT "${text}" @ONLY)
endfunction()

# One .def file (LIBRARY and EXPORTS) with the exports of every file in `defs`.
function(write_merged_def name defs out)
  set(text "; Generated from ${defs}.\nLIBRARY ${name}\nEXPORTS\n")
  foreach(def ${defs})
    read_def_exports(${def} exports)
    foreach(line ${exports})
      string(APPEND text "  ${line}\n")
    endforeach()
  endforeach()
  file(CONFIGURE OUTPUT ${out} CONTENT "${text}" @ONLY)
endfunction()

# The Linux library's version script from its .def files: the host's names and
# ExtensionInitialize global, every other symbol local.
function(write_version_script defs out)
  set(text "# Generated from ${defs}.\n{\n  global:\n    ExtensionInitialize;\n")
  foreach(def ${defs})
    read_def_exports(${def} exports)
    foreach(line ${exports})
      string(APPEND text "    ${line};\n")
    endforeach()
  endforeach()
  string(APPEND text "  local:\n    *;\n};\n")
  file(CONFIGURE OUTPUT ${out} CONTENT "${text}" @ONLY)
endfunction()

# test_fixtures: images and byte helpers for tests, samples and benchmarks
# (tests/fixtures/*.cpp, plain C++ that builds natively and for Windows).
function(add_test_fixtures)
  file(GLOB FIXTURE_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/fixtures/*.cpp)
  add_library(test_fixtures STATIC ${FIXTURE_SOURCES})
  # refusing_heap: what links it can have a chosen allocation of the guarded
  # heap refused (tests/heap/refusing_heap.h); native builds only.
  if(NOT WIN32)
    add_library(refusing_heap STATIC ${PROJECT_SOURCE_DIR}/tests/heap/refusing_heap.cpp)
  endif()
endfunction()
