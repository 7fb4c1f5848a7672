# DRAVOK16.EXE: the compiler's DOS face built as a real-mode DOS program
# with the DOS platform (DRAVOK.EXE in the DOS product). The Unix face is
# for Linux only. The DOS build holds no C++ library, so the program is
# made only once no source of the DOS face includes a header of it; until
# then the configuration says which source still does, and the DOS
# compiler's tests skip, saying why.
if(NOT COMMAND varnel_dos_program)
  return()
endif()
file(GLOB dos_compiler_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/compiler/*.cpp)
list(FILTER dos_compiler_sources EXCLUDE REGEX ".*/unix_[a-z_]*\\.cpp$")
file(GLOB dos_compiler_headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/compiler/*.h
     ${CMAKE_SOURCE_DIR}/common/*.h)
list(FILTER dos_compiler_headers EXCLUDE REGEX ".*/unix_[a-z_]*\\.h$")
file(GLOB dos_compiler_common CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/common/*.cpp)

set(VARNEL_DOS_COMPILER_MISSING "")
foreach(file IN LISTS dos_compiler_sources dos_compiler_headers dos_compiler_common)
  file(STRINGS ${file} library_includes REGEX "^[ \t]*#[ \t]*include[ \t]*<[a-z_]+>")
  if(library_includes)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${file})
    set(VARNEL_DOS_COMPILER_MISSING "${rel} includes the C++ library")
    break()
  endif()
endforeach()

if(VARNEL_DOS_COMPILER_MISSING STREQUAL "")
  varnel_dos_program(dravok16 ${VARNEL_BIN_DIR}/DRAVOK16.EXE ${dos_compiler_sources}
                     ${dos_compiler_common} FLAGS -Os)
else()
  message(STATUS "DRAVOK16.EXE is not built: ${VARNEL_DOS_COMPILER_MISSING}")
endif()
set(VARNEL_DOS_COMPILER_MISSING "${VARNEL_DOS_COMPILER_MISSING}" CACHE INTERNAL
    "why DRAVOK16.EXE is not built (empty when it is)")
