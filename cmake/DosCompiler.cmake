# DRAVOK16.EXE: the compiler's DOS face built as a real-mode DOS program
# with the DOS platform (DRAVOK.EXE in the DOS product). The Unix face is
# for Linux only. GCC's 16-bit code allows one code segment of 64 KiB per
# program, and the compiler's code does not fit one: the translation of
# batch files has a code segment of its own (FAR), reached through the
# far-call stubs the build makes. Arguments go in registers
# (-mregparm=3), which takes a tenth off the code.
#
# The DOS build holds no C++ library, so the program is made only once no
# source of the DOS face includes a header of it and its main knows the
# DOS build; until then the configuration says why, and the DOS
# compiler's tests skip, saying the same.
if(NOT COMMAND varnel_dos_program)
  return()
endif()
file(GLOB dos_compiler_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/compiler/*.cpp)
set(dos_compiler_far ${CMAKE_SOURCE_DIR}/compiler/batch_translate.cpp
    ${CMAKE_SOURCE_DIR}/compiler/batch_text.cpp)
list(FILTER dos_compiler_sources EXCLUDE REGEX ".*/(unix_[a-z_]*|batch_[a-z_]*)\\.cpp$")
file(GLOB dos_compiler_headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/compiler/*.h
     ${CMAKE_SOURCE_DIR}/common/*.h)
list(FILTER dos_compiler_headers EXCLUDE REGEX ".*/unix_[a-z_]*\\.h$")
file(GLOB dos_compiler_common CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/common/*.cpp)

set(missing "")
foreach(file IN LISTS dos_compiler_sources dos_compiler_far dos_compiler_headers
                       dos_compiler_common)
  file(STRINGS ${file} library_includes REGEX "^[ \t]*#[ \t]*include[ \t]*<[a-z_]+>")
  if(library_includes)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${file})
    set(missing "${rel} includes the C++ library")
    break()
  endif()
endforeach()
foreach(file main)
  file(STRINGS ${CMAKE_SOURCE_DIR}/compiler/${file}.cpp knows_dos REGEX "VARNEL_DOS")
  if(missing STREQUAL "" AND NOT knows_dos)
    set(missing "compiler/${file}.cpp has no DOS build yet")
  endif()
endforeach()

set(VARNEL_DOS_COMPILER_SOURCES ${dos_compiler_sources} ${dos_compiler_common} CACHE INTERNAL
    "the sources of DRAVOK16.EXE")
set(VARNEL_DOS_COMPILER_FAR ${dos_compiler_far} CACHE INTERNAL
    "the sources of DRAVOK16.EXE in its second code segment")
set(VARNEL_DOS_COMPILER_FLAGS -Os -mregparm=3 CACHE INTERNAL "the flags of DRAVOK16.EXE")
if(missing STREQUAL "")
  varnel_dos_program(dravok16 ${VARNEL_BIN_DIR}/DRAVOK16.EXE ${VARNEL_DOS_COMPILER_SOURCES}
                     FAR ${VARNEL_DOS_COMPILER_FAR} FLAGS ${VARNEL_DOS_COMPILER_FLAGS})
else()
  message(STATUS "DRAVOK16.EXE is not built: ${missing}")
endif()
set(VARNEL_DOS_COMPILER_MISSING "${missing}" CACHE INTERNAL
    "why DRAVOK16.EXE is not built (empty when it is)")
