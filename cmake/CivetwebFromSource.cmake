# civetweb for the Windows build: Debian ships it built for Linux only, so
# the Windows build compiles it from Debian's source package, which
# scripts/civetweb-source unpacks (apt-get source; once per build folder,
# unless NAMER_CIVETWEB_SOURCE names an unpacked source already).  Without
# TLS, CGI or file serving: namer serves only what it routes.
set(NAMER_CIVETWEB_SOURCE "" CACHE PATH
    "civetweb's unpacked source (scripts/civetweb-source prints it)")
if(NOT NAMER_CIVETWEB_SOURCE)
  execute_process(
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/civetweb-source
            ${CMAKE_BINARY_DIR}/civetweb-source
    OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "the Windows build of namer needs civetweb's source: "
            "scripts/civetweb-source failed (it runs apt-get source, as root "
            "when a deb-src entry is missing); or give "
            "-DNAMER_CIVETWEB_SOURCE=DIR")
  endif()
  set(NAMER_CIVETWEB_SOURCE ${found} CACHE PATH
      "civetweb's unpacked source (scripts/civetweb-source prints it)" FORCE)
endif()
if(NOT EXISTS "${NAMER_CIVETWEB_SOURCE}/src/civetweb.c")
  message(FATAL_ERROR "no src/civetweb.c in ${NAMER_CIVETWEB_SOURCE}")
endif()
add_library(civetweb_static STATIC ${NAMER_CIVETWEB_SOURCE}/src/civetweb.c)
target_include_directories(civetweb_static SYSTEM PUBLIC
                           ${NAMER_CIVETWEB_SOURCE}/include)
target_compile_definitions(civetweb_static PRIVATE NO_SSL NO_CGI NO_FILES
                           NO_CACHING)
target_link_libraries(civetweb_static PUBLIC ws2_32)
