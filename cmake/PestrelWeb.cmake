# The web build (emcmake): the core compiled to WebAssembly for the browser.
#
# zlib comes from Debian's source package of the zlib the native build links (scripts/web.sh
# fetches it with apt-get source), compiled here with the same compiler as the core: the
# core then inflates a body exactly as it does natively, in one synchronous call.
set(PESTREL_ZLIB_SOURCE_DIR "" CACHE PATH "zlib's source folder (Debian's source package)")
if(NOT EXISTS "${PESTREL_ZLIB_SOURCE_DIR}/inflate.c")
  message(FATAL_ERROR "PESTREL_ZLIB_SOURCE_DIR must name zlib's sources (got "
                      "'${PESTREL_ZLIB_SOURCE_DIR}'); scripts/web.sh fetches them")
endif()
enable_language(C)
set(_zlib_sources adler32.c compress.c crc32.c deflate.c infback.c inffast.c inflate.c
                  inftrees.c trees.c uncompr.c zutil.c)
list(TRANSFORM _zlib_sources PREPEND "${PESTREL_ZLIB_SOURCE_DIR}/")
add_library(pestrel_zlib STATIC ${_zlib_sources})
target_include_directories(pestrel_zlib SYSTEM PUBLIC "${PESTREL_ZLIB_SOURCE_DIR}")
add_library(ZLIB::ZLIB ALIAS pestrel_zlib)

# Exceptions on: the core recovers from running out of memory and from failed writes by
# catching them, and emscripten's default would abort at every throw instead. -O2 and not
# -Os: the wildcard search is many times slower at -Os. No threads: a page needs no
# cross-origin isolation then.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fexceptions>)
add_link_options(-fexceptions)
if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  add_compile_options(-O2)
endif()
