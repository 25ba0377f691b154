# The host-facing objects behind the core's network interface and host
# operation sets, built from the records and callbacks of zizovedi.h.
add_library(namer_hostobjects STATIC
  ${CMAKE_CURRENT_LIST_DIR}/NetworkInterface.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HostCallbacks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FieldText.cpp)
namer_library_target(namer_hostobjects)
