# Installing like a package (Linux and other POSIX systems):
#
#   <libdir>/libzizovedidll.so.<version>, .so.<major> (SONAME), .so
#   <includedir>/zizovedi/zizovedi.h        hosts: #include <zizovedi.h>
#   <libdir>/pkgconfig/zizovedi.pc          Cflags point into include/zizovedi
#   <libdir>/cmake/zizovedi/zizovedi-config.cmake (+ -config-version.cmake)
#                                           imported target zizovedi::zizovedidll
#   <bindir>/namerd (<bindir>/namer comes from the peer tool's own rule)
#   lib/systemd/system/namerd.service       NAMER_SYSTEMD_UNITDIR
#   lib/systemd/system/namer-watch@.service  the watch agent's template
#   <datadir>/doc/namer/watch.conf.example  its configuration
#   lib/sysusers.d/namerd.conf              the system user namerd
#   <datadir>/doc/namerd/namerd.json.example, hooks-net-admin.conf (drop-in)
#   <datadir>/namerd/users.template         an empty users file
#   <datadir>/bash-completion/completions/namer, namerd
#   <libdir>/wireshark/plugins/namer.lua    Wireshark's global Lua plugins
#   <mandir>/man1/namer.1, man3/zizovedi.3, man5/namerd.json.5, man8/namerd.8
#                                           when built (man/CMakeLists.txt)
#
# Paths follow GNUInstallDirs.  The pkg-config file and the systemd unit
# hold absolute paths, so they are written at install time, for the prefix
# actually used ("cmake --install <build> --prefix <p>" included).
if(WIN32)
  return()
endif()

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(zizovedi_include_subdir ${CMAKE_INSTALL_INCLUDEDIR}/zizovedi)
set(zizovedi_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/zizovedi)

install(TARGETS zizovedidll
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  PUBLIC_HEADER DESTINATION ${zizovedi_include_subdir})

# The CMake package.  The library's build-tree include directories point
# into the source tree, so the imported target is described by hand rather
# than exported.
set(ZIZOVEDI_LIBRARY_FILE
    ${CMAKE_SHARED_LIBRARY_PREFIX}zizovedidll${CMAKE_SHARED_LIBRARY_SUFFIX}.${PROJECT_VERSION})
set(ZIZOVEDI_SONAME
    ${CMAKE_SHARED_LIBRARY_PREFIX}zizovedidll${CMAKE_SHARED_LIBRARY_SUFFIX}.${PROJECT_VERSION_MAJOR})
set(ZIZOVEDI_LIBDIR ${CMAKE_INSTALL_LIBDIR})
set(ZIZOVEDI_INCLUDEDIR ${zizovedi_include_subdir})
configure_package_config_file(
  ${CMAKE_CURRENT_LIST_DIR}/zizovedi-config.cmake.in
  ${PROJECT_BINARY_DIR}/package/zizovedi-config.cmake
  INSTALL_DESTINATION ${zizovedi_cmake_dir}
  PATH_VARS ZIZOVEDI_LIBDIR ZIZOVEDI_INCLUDEDIR)
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/package/zizovedi-config-version.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/package/zizovedi-config.cmake
  ${PROJECT_BINARY_DIR}/package/zizovedi-config-version.cmake
  DESTINATION ${zizovedi_cmake_dir})

# Files with absolute paths: their templates are completed at configure time
# except for @INSTALL_PREFIX@, which the install step fills in.
function(zizovedi_install_time_file template name destination)
  set(INSTALL_PREFIX "@INSTALL_PREFIX@")
  set(staged ${PROJECT_BINARY_DIR}/package/${name}.in)
  configure_file(${template} ${staged} @ONLY)
  install(CODE "
    set(INSTALL_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
    configure_file(\"${staged}\" \"${PROJECT_BINARY_DIR}/package/${name}\" @ONLY)")
  install(FILES ${PROJECT_BINARY_DIR}/package/${name} DESTINATION ${destination})
endfunction()

zizovedi_install_time_file(${CMAKE_CURRENT_LIST_DIR}/zizovedi.pc.in zizovedi.pc
  ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

set(NAMER_SYSTEMD_UNITDIR lib/systemd/system CACHE STRING
    "Folder of the systemd units, relative to the prefix or absolute")

if(TARGET namerd)
  set_target_properties(namerd PROPERTIES
    INSTALL_RPATH "\$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
  install(TARGETS namerd RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  zizovedi_install_time_file(${PROJECT_SOURCE_DIR}/tools/namerd/namerd.service.in
    namerd.service ${NAMER_SYSTEMD_UNITDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/tools/namerd/namerd.sysusers.conf
    DESTINATION lib/sysusers.d RENAME namerd.conf)
  install(FILES ${PROJECT_SOURCE_DIR}/tools/namerd/namerd.json.example
    ${PROJECT_SOURCE_DIR}/tools/namerd/hooks-net-admin.conf
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/namerd)
  install(FILES ${PROJECT_SOURCE_DIR}/tools/namerd/users.template
    DESTINATION ${CMAKE_INSTALL_DATADIR}/namerd)
  install(FILES ${PROJECT_SOURCE_DIR}/tools/completion/namerd
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
endif()

if(TARGET namer)
  install(FILES ${PROJECT_SOURCE_DIR}/tools/completion/namer
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
  install(FILES ${PROJECT_SOURCE_DIR}/tools/wireshark/namer.lua
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/wireshark/plugins)
  zizovedi_install_time_file(${PROJECT_SOURCE_DIR}/tools/namer/namer-watch@.service.in
    namer-watch@.service ${NAMER_SYSTEMD_UNITDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/tools/namer/watch.conf.example
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/namer)
endif()
