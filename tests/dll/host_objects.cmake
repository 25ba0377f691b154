# Tests of the public header and the host-facing objects.  The header is
# also compiled as strict C99 here, so its layout checks run in C as well.
namer_test(host_objects_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/header_c_check.c
    ${CMAKE_CURRENT_LIST_DIR}/host_network_interface_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/host_callbacks_test.cpp
  LIBS namer_hostobjects)
set_target_properties(host_objects_tests PROPERTIES
  C_STANDARD 99 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/header_c_check.c
  PROPERTIES COMPILE_OPTIONS -pedantic-errors)
