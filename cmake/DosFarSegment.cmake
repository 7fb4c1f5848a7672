# Moves a DOS object's code into the second code segment (.fartext) and
# writes the stubs through which it is called and calls out (see
# platform/dos/far/dos_far_call.S). Run as a script:
#   cmake -DOBJECT=in.o -DOUTPUT=out.o -DSTUBS=stubs.S -DREADELF=... -DOBJCOPY=...
#         -P DosFarSegment.cmake
# - Its text sections become .fartext sections.
# - Its section groups go, and the inline and template functions it
#   defines (weak) become its own local copies: the linker would otherwise
#   keep one copy of each for both segments. Weak and unique data stay
#   shared (weak here), since both segments reach the one data segment.
# - Each function it defines for others, NAME, becomes NAME.far, and a stub
#   NAME in the first segment calls it.
# - Each function of others it calls or jumps to, NAME, is called through
#   NAME.farcall, a stub in the second segment.
# - A code address that would leave the object as a value (a function's
#   address, a jump table) fails the build: a near call through it would
#   land in the wrong segment.
cmake_minimum_required(VERSION 3.25)
foreach(var OBJECT OUTPUT STUBS READELF OBJCOPY)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "DosFarSegment.cmake needs -D${var}=")
  endif()
endforeach()

function(run_readelf option out)
  execute_process(COMMAND ${READELF} -W ${option} ${OBJECT} OUTPUT_VARIABLE text
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "readelf ${option} ${OBJECT} failed")
  endif()
  # Lines as list items: the text holds no semicolons that matter here
  # (mangled C++ names have none).
  string(REPLACE ";" "\\;" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# Sections: "[Nr] Name Type Address Off Size ES Flg Lk Inf Al".
run_readelf(-S section_lines)
set(text_sections "")
foreach(line IN LISTS section_lines)
  if(line MATCHES "^ *\\[ *[0-9]+\\] (\\.text[^ ]*) +PROGBITS ")
    list(APPEND text_sections ${CMAKE_MATCH_1})
  endif()
endforeach()

# Symbols: "Num: Value Size Type Bind Vis Ndx Name".
run_readelf(-s symbol_lines)
set(exported "")
set(local_copies "")
set(shared_data "")
set(functions "")
foreach(line IN LISTS symbol_lines)
  if(NOT line MATCHES "^ *[0-9]+: [0-9a-f]+ +[0-9a-fx]+ ([A-Z_]+) +([A-Z_]+) +[A-Z_]+ +([A-Z0-9]+) (.+)$")
    continue()
  endif()
  set(kind ${CMAKE_MATCH_1})
  set(bind ${CMAKE_MATCH_2})
  set(ndx ${CMAKE_MATCH_3})
  set(name ${CMAKE_MATCH_4})
  if(ndx STREQUAL "UND")
    continue()
  endif()
  if(kind STREQUAL "FUNC")
    list(APPEND functions ${name})
    if(bind STREQUAL "GLOBAL")
      list(APPEND exported ${name})
    elseif(bind STREQUAL "WEAK" OR bind STREQUAL "UNIQUE")
      list(APPEND local_copies ${name})
    endif()
  elseif(kind STREQUAL "OBJECT" AND (bind STREQUAL "WEAK" OR bind STREQUAL "UNIQUE"))
    list(APPEND shared_data ${name})
  elseif(bind STREQUAL "GLOBAL" OR bind STREQUAL "WEAK" OR bind STREQUAL "UNIQUE")
    message(FATAL_ERROR "${OBJECT}: ${name} (${kind}, ${bind}) is neither a function nor data")
  endif()
endforeach()

# Relocations: "Offset Info Type Sym.Value Sym.Name", under a heading
# "Relocation section '.rel.NAME' ...".
run_readelf(-r relocation_lines)
set(defined_here "")
foreach(line IN LISTS symbol_lines)
  if(line MATCHES "^ *[0-9]+: [0-9a-f]+ +[0-9a-fx]+ [A-Z_]+ +[A-Z_]+ +[A-Z_]+ +[0-9]+ (.+)$")
    list(APPEND defined_here ${CMAKE_MATCH_1})
  endif()
endforeach()
set(called "")
set(valued "")
set(in_text FALSE)
foreach(line IN LISTS relocation_lines)
  if(line MATCHES "^Relocation section '\\.rel(\\.[^']*)'")
    set(section ${CMAKE_MATCH_1})
    set(in_text FALSE)
    if(section MATCHES "^\\.text")
      set(in_text TRUE)
    endif()
    continue()
  endif()
  if(NOT line MATCHES "^[0-9a-f]+ +[0-9a-f]+ +(R_386_[A-Z0-9]+) +[0-9a-f]+ +(.+)$")
    continue()
  endif()
  set(type ${CMAKE_MATCH_1})
  set(name ${CMAKE_MATCH_2})
  if(type MATCHES "^R_386_PC(32|16)$")
    if(NOT name IN_LIST defined_here AND NOT name MATCHES "^\\.")
      list(APPEND called ${name})
    endif()
  elseif(type MATCHES "^R_386_(32|16)$")
    if(name MATCHES "^\\.text" OR name IN_LIST functions)
      message(FATAL_ERROR "${OBJECT}: ${section} holds the address of code (${name}); "
                          "no code address may leave the far segment's object")
    endif()
    if(NOT in_text AND NOT name IN_LIST defined_here AND NOT name MATCHES "^\\.")
      message(FATAL_ERROR "${OBJECT}: ${section} holds the address of ${name} of another object, "
                          "which could be code of the other segment")
    endif()
    if(NOT name IN_LIST defined_here AND NOT name MATCHES "^\\.")
      list(APPEND valued ${name})
    endif()
  else()
    message(FATAL_ERROR "${OBJECT}: relocation ${type} against ${name} is not handled")
  endif()
endforeach()
list(REMOVE_DUPLICATES called)
list(REMOVE_DUPLICATES valued)
foreach(name IN LISTS called)
  if(name IN_LIST valued)
    message(FATAL_ERROR "${OBJECT}: ${name} is both called and taken as a value")
  endif()
endforeach()

set(args -R .group)
foreach(section IN LISTS text_sections)
  string(REGEX REPLACE "^\\.text" ".fartext" renamed ${section})
  list(APPEND args --rename-section ${section}=${renamed})
endforeach()
foreach(name IN LISTS local_copies)
  list(APPEND args --localize-symbol=${name})
endforeach()
foreach(name IN LISTS shared_data)
  list(APPEND args --weaken-symbol=${name})
endforeach()
foreach(name IN LISTS exported)
  list(APPEND args --redefine-sym ${name}=${name}.far)
endforeach()
foreach(name IN LISTS called)
  list(APPEND args --redefine-sym ${name}=${name}.farcall)
endforeach()
execute_process(COMMAND ${OBJCOPY} ${args} ${OBJECT} ${OUTPUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "objcopy of ${OBJECT} failed")
endif()

set(stubs "// Made by cmake/DosFarSegment.cmake from ${OBJECT}.\n\t.code16\n")
foreach(name IN LISTS exported)
  string(APPEND stubs "\t.section .text.near.${name}, \"ax\"\n\t.globl ${name}\n${name}:\n"
                      "\tpushl $${name}.rec\n\tjmp DosCallFar\n"
                      "\t.section .rodata.near.${name}, \"a\"\n\t.p2align 2\n"
                      "${name}.rec:\n\t.long ${name}.far\n")
endforeach()
foreach(name IN LISTS called)
  string(APPEND stubs "\t.section .fartext.farcall.${name}, \"ax\"\n\t.weak ${name}.farcall\n"
                      "${name}.farcall:\n\tpushl $${name}.rec\n\tjmp DosCallNear\n"
                      "\t.section .rodata.farcall.${name}, \"a\"\n\t.p2align 2\n"
                      "${name}.rec:\n\t.long ${name}\n")
endforeach()
file(WRITE ${STUBS}.new "${stubs}")
file(COPY_FILE ${STUBS}.new ${STUBS} ONLY_IF_DIFFERENT)
file(REMOVE ${STUBS}.new)
