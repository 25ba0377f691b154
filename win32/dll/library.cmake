# The shared library `zizovedidll`: the seven exports over the engine.
# Every other symbol stays hidden: the compile default is hidden visibility,
# and on ELF a version script keeps even the C++ runtime's inline templates
# out of the dynamic symbol table.
add_library(zizovedidll SHARED ${CMAKE_CURRENT_LIST_DIR}/Exports.cpp)
namer_library_target(zizovedidll)
target_compile_definitions(zizovedidll PRIVATE ZIZOVEDI_BUILDING)
target_link_libraries(zizovedidll PRIVATE namer_engine namer_hostobjects
                      namer_transport)
set_target_properties(zizovedidll PROPERTIES
  VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
  PUBLIC_HEADER ${CMAKE_CURRENT_LIST_DIR}/zizovedi.h)
target_include_directories(zizovedidll INTERFACE
  $<BUILD_INTERFACE:${CMAKE_CURRENT_LIST_DIR}>)
if(WIN32)
  # zizovedidll.dll, not libzizovedidll.dll
  set_target_properties(zizovedidll PROPERTIES PREFIX "")
else()
  set(exports_map ${CMAKE_CURRENT_LIST_DIR}/exports.map)
  target_link_options(zizovedidll PRIVATE
    -Wl,--version-script=${exports_map})
  set_target_properties(zizovedidll PROPERTIES LINK_DEPENDS ${exports_map})
endif()
