# How the shipped programs are built: ZORVIK.MDL, whose every byte goes into
# every compiled program, and WENTRAX.EXE.
#
# They are built apart from the libraries that the tests and fuzzers link:
# optimised for size and without debug information whatever the build type,
# every function and datum in a section of its own so that the linker drops
# what nothing uses, statically linked and stripped. Where musl is at hand
# (Debian's musl-tools) they are compiled against musl's headers and linked
# against musl's C library alone, without a C++ runtime library; elsewhere
# they are linked statically against glibc, which works but is several times
# larger.
#
#   varnel_shipped_program(<target> SOURCES <file>... LIBRARIES <target>...)
#
# makes the executable <target> from its own sources and from a shipped
# build of each library named (and of the project libraries those link),
# called <library>_program. With VARNEL_STATIC_MODEL off (the sanitizer and
# fuzz builds) the program is an ordinary one, built and linked like the
# tests, so that the sanitizers see it too.

set(VARNEL_SHIPPED_COMPILE_OPTIONS
  -Os -g0 -ffunction-sections -fdata-sections
  -fno-exceptions -fno-rtti -fno-threadsafe-statics
  -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-pie)
# For size, gcc sets short copies and fills of known length (the clearing
# of the interpreter's operand slots for every command) as string
# instructions, whose start costs more than the work on these lengths; a
# loop is as small and several times faster.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i[3-6]86)$")
  list(APPEND VARNEL_SHIPPED_COMPILE_OPTIONS -mstringop-strategy=loop)
endif()
# -z noseparate-code: code and read-only data share their pages instead of
# each starting a page of its own, which spares the model some 4 KiB of padding.
# -z norelro: the linker would otherwise end the read-only-after-start part
# of the data (40 bytes of a static program's start-up tables, which a static
# start never makes read-only anyway) on a page boundary, which costs up to
# 4 KiB of padding in the file depending on where the code happens to end.
set(VARNEL_SHIPPED_LINK_OPTIONS -static -no-pie -Wl,--gc-sections -Wl,-z,noseparate-code
    -Wl,-z,norelro -s)

# The interpreter's inner loop: fetch and dispatch, the text commands,
# jumps and comparisons and the number syntax run in every turn of every
# loop (the text commands reach their operands inline, so operand access
# in variable_area.cpp is left to the other commands and optimised for size). For size gcc divides with the division instruction
# (one per digit of every number written) and calls where it would inline,
# which makes the benchmark's counting loop about a fifth slower; these few
# files are optimised for speed instead, at the cost of about one 4 KiB page.
# Without the padding that -O2 puts before functions, jumps and loops: on
# these short handlers it takes about as many bytes as their code and
# gains nothing measurable.
set(VARNEL_SHIPPED_SPEED_OPTIONS -falign-functions=1 -falign-jumps=1 -falign-loops=1
    -falign-labels=1)
set(VARNEL_SHIPPED_SPEED_FILES
  runtime/interpreter.cpp runtime/cmd_text.cpp runtime/cmd_control.cpp common/number_syntax.cpp)

# The folders whose code goes into the shipped programs. musl gives C
# headers only, so a file there that includes a C++ library header keeps
# the programs on glibc.
set(VARNEL_SHIPPED_CODE_DIRS common runtime runtime/shell remover compiler platform platform/host
    platform/shared)

# The C++ library headers that the shipped code includes, as "file: <header>"
# lines.
function(_varnel_shipped_cxx_headers out)
  set(found "")
  foreach(dir ${VARNEL_SHIPPED_CODE_DIRS})
    file(GLOB files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.h)
    foreach(file ${files})
      file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*<[^>.]+>")
      foreach(line ${lines})
        string(REGEX REPLACE ".*(<[^>]+>).*" "\\1" header "${line}")
        file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${file})
        list(APPEND found "${rel}: ${header}")
        # When the file no longer needs the C++ library, the build is
        # configured again and the programs move to musl.
        set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
      endforeach()
    endforeach()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Finds musl's headers, C library and start files, and gcc's own headers and
# start files beside them. Sets VARNEL_SHIPPED_LIBC to "musl" when all are
# there and a test program links, to "glibc" otherwise, with the reason.
function(_varnel_shipped_find_musl)
  set(triple ${CMAKE_SYSTEM_PROCESSOR}-linux-musl)
  find_path(VARNEL_MUSL_INCLUDE_DIR stdio.h
    PATHS /usr/include/${triple} /usr/lib/musl/include /usr/local/musl/include
    NO_DEFAULT_PATH DOC "musl's C headers")
  find_path(VARNEL_MUSL_LIB_DIR libc.a
    PATHS /usr/lib/${triple} /usr/lib/musl/lib /usr/local/musl/lib
    NO_DEFAULT_PATH DOC "musl's static C library and start files")
  set(reason "")
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(reason "the compiler is not g++")
  elseif(NOT VARNEL_MUSL_INCLUDE_DIR OR NOT VARNEL_MUSL_LIB_DIR)
    set(reason "musl not found (install musl-tools)")
  else()
    foreach(crt crt1.o crti.o crtn.o)
      if(NOT EXISTS ${VARNEL_MUSL_LIB_DIR}/${crt})
        set(reason "musl's ${crt} is missing from ${VARNEL_MUSL_LIB_DIR}")
      endif()
    endforeach()
  endif()
  if(reason STREQUAL "")
    # gcc's own headers (stddef.h, stdarg.h and the like come from musl; the
    # compiler's builtins headers from here) and the start files of a static
    # program.
    foreach(name include crtbeginT.o crtend.o)
      execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${name}
        OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
        set(reason "${CMAKE_CXX_COMPILER} does not give its ${name}")
      endif()
      string(MAKE_C_IDENTIFIER ${name} id)
      set(gcc_${id} ${path})
    endforeach()
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-libgcc-file-name
      OUTPUT_VARIABLE libgcc OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
  if(reason STREQUAL "")
    set(compile -nostdinc "SHELL:-isystem ${VARNEL_MUSL_INCLUDE_DIR}" "SHELL:-isystem ${gcc_include}")
    set(link_options -nostdlib -L${VARNEL_MUSL_LIB_DIR}
      ${VARNEL_MUSL_LIB_DIR}/crt1.o ${VARNEL_MUSL_LIB_DIR}/crti.o ${gcc_crtbeginT_o})
    # The C library and the end files come last on the link line.
    set(link_libraries ${VARNEL_MUSL_LIB_DIR}/libc.a ${libgcc} ${gcc_crtend_o}
      ${VARNEL_MUSL_LIB_DIR}/crtn.o)
    # Tried once per build folder (the result is cached).
    if(NOT DEFINED VARNEL_MUSL_LINKS)
      # A program with a global constructor, a C library call and a static
      # local: what the shipped code needs from the start files and the library.
      set(probe ${CMAKE_BINARY_DIR}/CMakeFiles/varnel_musl_probe.cpp)
      file(WRITE ${probe} "#include <string.h>\n#include <unistd.h>\n"
        "struct A { A() { n = strlen(\"ok\"); } unsigned long n; };\nA a;\n"
        "int f() { static int k = 3; return k; }\n"
        "int main() { return write(1, \"\", 0) == 0 && a.n == 2 && f() == 3 ? 0 : 1; }\n")
      string(REPLACE "SHELL:" "" probe_compile "${compile}")
      string(REPLACE ";-isystem " ";-isystem;" probe_compile "${probe_compile}")
      try_compile(VARNEL_MUSL_LINKS ${CMAKE_BINARY_DIR}/CMakeFiles/varnel_musl_probe SOURCES ${probe}
        COMPILE_DEFINITIONS ${VARNEL_SHIPPED_COMPILE_OPTIONS} ${probe_compile}
        LINK_OPTIONS ${VARNEL_SHIPPED_LINK_OPTIONS} ${link_options}
        LINK_LIBRARIES ${link_libraries}
        OUTPUT_VARIABLE log)
    endif()
    if(NOT VARNEL_MUSL_LINKS)
      if(DEFINED log)
        file(WRITE ${CMAKE_BINARY_DIR}/CMakeFiles/varnel_musl_probe.log "${log}")
      endif()
      set(reason "a test program does not link against musl (see CMakeFiles/varnel_musl_probe.log)")
    endif()
  endif()
  if(reason STREQUAL "" AND VARNEL_SHIPPED_C_LIBRARY STREQUAL "auto")
    _varnel_shipped_cxx_headers(cxx)
    if(cxx)
      list(LENGTH cxx n)
      list(GET cxx 0 first)
      set(reason "the shipped code still uses the C++ library (${n} includes, the first ${first})")
    endif()
  endif()
  if(VARNEL_SHIPPED_C_LIBRARY STREQUAL "glibc")
    set(reason "glibc chosen by VARNEL_SHIPPED_C_LIBRARY")
  elseif(VARNEL_SHIPPED_C_LIBRARY STREQUAL "musl" AND NOT reason STREQUAL "")
    message(FATAL_ERROR "VARNEL_SHIPPED_C_LIBRARY is musl, but ${reason}")
  endif()
  if(reason STREQUAL "")
    set(VARNEL_SHIPPED_LIBC musl PARENT_SCOPE)
    set(VARNEL_SHIPPED_LIBC_COMPILE ${compile} PARENT_SCOPE)
    set(VARNEL_SHIPPED_LIBC_LINK_OPTIONS ${link_options} PARENT_SCOPE)
    set(VARNEL_SHIPPED_LIBC_LINK_LIBRARIES ${link_libraries} PARENT_SCOPE)
    message(STATUS "ZORVIK.MDL and WENTRAX.EXE: static against musl (${VARNEL_MUSL_LIB_DIR})")
  else()
    set(VARNEL_SHIPPED_LIBC glibc PARENT_SCOPE)
    set(VARNEL_SHIPPED_LIBC_COMPILE "" PARENT_SCOPE)
    set(VARNEL_SHIPPED_LIBC_LINK_OPTIONS "" PARENT_SCOPE)
    set(VARNEL_SHIPPED_LIBC_LINK_LIBRARIES "" PARENT_SCOPE)
    message(STATUS "ZORVIK.MDL and WENTRAX.EXE: static against glibc, several times larger than "
                   "against musl: ${reason}")
  endif()
endfunction()

set(VARNEL_SHIPPED_C_LIBRARY auto CACHE STRING
  "C library of the shipped programs: auto (musl where it is usable), musl or glibc")
set_property(CACHE VARNEL_SHIPPED_C_LIBRARY PROPERTY STRINGS auto musl glibc)
if(VARNEL_STATIC_MODEL)
  _varnel_shipped_find_musl()
else()
  set(VARNEL_SHIPPED_LIBC none)
endif()

# The C library and the end files, which come after every library of the
# programs on the link line: each shipped library links this target, so
# CMake places it after all of them.
add_library(varnel_shipped_libc INTERFACE)
target_link_libraries(varnel_shipped_libc INTERFACE ${VARNEL_SHIPPED_LIBC_LINK_LIBRARIES})

# The shipped build of a project library, <library>_program: the same
# sources, include folders and definitions, with the shipped options; the
# project libraries it links get their shipped builds too. A library that
# is only an interface choosing between <library>_shipped and a test build
# (the platform) is built from <library>_shipped.
function(_varnel_shipped_library lib)
  _varnel_shipped_library_as(${lib} program "${VARNEL_SHIPPED_LIBC_COMPILE}")
endfunction()

# The same, named <library>_<variant> and compiled with `libc_compile` for
# its C library headers.
function(_varnel_shipped_library_as lib variant libc_compile)
  if(TARGET ${lib}_${variant})
    return()
  endif()
  set(from ${lib})
  get_target_property(type ${lib} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    if(NOT TARGET ${lib}_shipped)
      message(FATAL_ERROR "${lib} is an interface without ${lib}_shipped to build the programs from")
    endif()
    set(from ${lib}_shipped)
  endif()
  get_target_property(dir ${from} SOURCE_DIR)
  get_target_property(sources ${from} SOURCES)
  set(files "")
  foreach(source ${sources})
    if(NOT IS_ABSOLUTE ${source})
      set(source ${dir}/${source})
    endif()
    list(APPEND files ${source})
  endforeach()
  set(speed "")
  foreach(file ${VARNEL_SHIPPED_SPEED_FILES})
    list(FIND files ${CMAKE_SOURCE_DIR}/${file} at)
    if(NOT at EQUAL -1)
      list(REMOVE_AT files ${at})
      list(APPEND speed ${CMAKE_SOURCE_DIR}/${file})
    endif()
  endforeach()
  add_library(${lib}_${variant} STATIC ${files})
  set(parts ${lib}_${variant})
  if(speed)
    add_library(${lib}_${variant}_speed OBJECT ${speed})
    list(APPEND parts ${lib}_${variant}_speed)
  endif()
  foreach(part ${parts})
    foreach(property INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS)
      get_target_property(value ${from} ${property})
      if(value)
        set_property(TARGET ${part} PROPERTY ${property} ${value})
      endif()
    endforeach()
    target_compile_options(${part} PRIVATE
      ${VARNEL_SHIPPED_COMPILE_OPTIONS} ${libc_compile})
  endforeach()
  if(speed)
    target_compile_options(${lib}_${variant}_speed PRIVATE -O2 ${VARNEL_SHIPPED_SPEED_OPTIONS})
    target_sources(${lib}_${variant} PRIVATE $<TARGET_OBJECTS:${lib}_${variant}_speed>)
  endif()
  target_link_libraries(${lib}_${variant} PUBLIC varnel_shipped_libc)
  get_target_property(links ${from} LINK_LIBRARIES)
  if(links)
    foreach(link ${links})
      set(type "")
      if(TARGET ${link})
        get_target_property(type ${link} TYPE)
      endif()
      if(type STREQUAL "STATIC_LIBRARY" OR type STREQUAL "OBJECT_LIBRARY" OR
         (type STREQUAL "INTERFACE_LIBRARY" AND TARGET ${link}_shipped))
        _varnel_shipped_library(${link})
        target_link_libraries(${lib}_${variant} PUBLIC ${link}_program)
      else()
        target_link_libraries(${lib}_${variant} PUBLIC ${link})
      endif()
    endforeach()
  endif()
endfunction()

function(varnel_shipped_program target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBRARIES")
  add_executable(${target} ${arg_SOURCES})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  if(VARNEL_SHIPPED_LIBC STREQUAL "none")
    target_compile_options(${target} PRIVATE ${VARNEL_PORTABLE_FLAGS})
    target_link_libraries(${target} PRIVATE ${arg_LIBRARIES})
    return()
  endif()
  set(libraries "")
  foreach(lib ${arg_LIBRARIES})
    _varnel_shipped_library(${lib})
    list(APPEND libraries ${lib}_program)
  endforeach()
  target_compile_options(${target} PRIVATE
    ${VARNEL_SHIPPED_COMPILE_OPTIONS} ${VARNEL_SHIPPED_LIBC_COMPILE})
  if(VARNEL_SHIPPED_LIBC STREQUAL "musl")
    # Word-at-a-time memcpy and memmove in place of musl's (see the file).
    set(copies ${CMAKE_SOURCE_DIR}/platform/musl/string_ops.cpp)
    target_sources(${target} PRIVATE ${copies})
    set_source_files_properties(${copies} PROPERTIES COMPILE_OPTIONS -fno-tree-loop-distribute-patterns)
  endif()
  # The link map, <build>/maps/<program>.map, shows what went into it.
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/maps)
  target_link_options(${target} PRIVATE ${VARNEL_SHIPPED_LINK_OPTIONS}
    ${VARNEL_SHIPPED_LIBC_LINK_OPTIONS}
    -Wl,-Map=${CMAKE_BINARY_DIR}/maps/$<TARGET_FILE_NAME:${target}>.map)
  target_link_libraries(${target} PRIVATE ${libraries} varnel_shipped_libc)
endfunction()
