# Moves DOS objects' code into the second code segment (.fartext) and
# writes the stubs through which it is called and calls out (see
# platform/dos/far/dos_far_call.S). Run as a script:
#   cmake -DOBJECTS=a.o;b.o -DOUTPUTS=a2.o;b2.o -DSTUBS=stubs.S
#         -DREADELF=... -DOBJCOPY=... -P DosFarSegment.cmake
# - Their text sections become .fartext sections.
# - Their section groups go, and the inline and template functions each
#   defines (weak) become its own local copies: the linker would otherwise
#   keep one copy of each for both segments. Weak and unique data stay
#   shared (weak here), since both segments reach the one data segment.
# - Each function they define for others, NAME, becomes NAME.far, and a
#   stub NAME in the first segment calls it; calls among the objects go to
#   NAME.far directly.
# - Each function of the first segment they call or jump to, NAME, is
#   called through NAME.farcall, a stub in the second segment.
# - A code address that would leave an object as a value (a function's
#   address, a jump table) fails the build: a near call through it would
#   land in the wrong segment.
cmake_minimum_required(VERSION 3.25)
foreach(var OBJECTS OUTPUTS STUBS READELF OBJCOPY)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "DosFarSegment.cmake needs -D${var}=")
  endif()
endforeach()

function(run_readelf object option out)
  execute_process(COMMAND ${READELF} -W ${option} ${object} OUTPUT_VARIABLE text
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "readelf ${option} ${object} failed")
  endif()
  # Lines as list items: the text holds no semicolons that matter here
  # (mangled C++ names have none).
  string(REPLACE ";" "\\;" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# What one object holds and needs: <prefix>_text (its text sections),
# _exported (global functions), _copies (weak functions), _data (weak
# data), _called (symbols of other objects reached by a call or jump),
# _valued (symbols of other objects whose address it takes).
function(analyse object prefix)
  # Sections: "[Nr] Name Type Address Off Size ES Flg Lk Inf Al".
  run_readelf(${object} -S section_lines)
  set(text "")
  foreach(line IN LISTS section_lines)
    if(line MATCHES "^ *\\[ *[0-9]+\\] (\\.text[^ ]*) +PROGBITS ")
      list(APPEND text ${CMAKE_MATCH_1})
    endif()
  endforeach()

  # Symbols: "Num: Value Size Type Bind Vis Ndx Name".
  run_readelf(${object} -s symbol_lines)
  set(exported "")
  set(copies "")
  set(data "")
  set(functions "")
  set(defined "")
  foreach(line IN LISTS symbol_lines)
    if(NOT line MATCHES
       "^ *[0-9]+: [0-9a-f]+ +[0-9a-fx]+ ([A-Z_]+) +([A-Z_]+) +[A-Z_]+ +([A-Z0-9]+) (.+)$")
      continue()
    endif()
    set(kind ${CMAKE_MATCH_1})
    set(bind ${CMAKE_MATCH_2})
    set(ndx ${CMAKE_MATCH_3})
    set(name ${CMAKE_MATCH_4})
    if(ndx STREQUAL "UND")
      continue()
    endif()
    if(ndx MATCHES "^[0-9]+$")
      list(APPEND defined ${name})
    endif()
    if(kind STREQUAL "FUNC")
      list(APPEND functions ${name})
      if(bind STREQUAL "GLOBAL")
        list(APPEND exported ${name})
      elseif(bind STREQUAL "WEAK" OR bind STREQUAL "UNIQUE")
        list(APPEND copies ${name})
      endif()
    elseif(kind STREQUAL "OBJECT" AND (bind STREQUAL "WEAK" OR bind STREQUAL "UNIQUE"))
      list(APPEND data ${name})
    elseif(bind STREQUAL "GLOBAL" OR bind STREQUAL "WEAK" OR bind STREQUAL "UNIQUE")
      message(FATAL_ERROR "${object}: ${name} (${kind}, ${bind}) is neither a function nor data")
    endif()
  endforeach()

  # Relocations: "Offset Info Type Sym.Value Sym.Name", under a heading
  # "Relocation section '.rel.NAME' ...".
  run_readelf(${object} -r relocation_lines)
  set(called "")
  set(valued "")
  set(in_text FALSE)
  set(section "")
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
    set(outside TRUE)
    if(name IN_LIST defined OR name MATCHES "^\\.")
      set(outside FALSE)
    endif()
    if(type MATCHES "^R_386_PC(32|16)$")
      if(outside)
        list(APPEND called ${name})
      endif()
    elseif(type MATCHES "^R_386_(32|16)$")
      if(name MATCHES "^\\.text" OR name IN_LIST functions)
        message(FATAL_ERROR "${object}: ${section} holds the address of code (${name}); "
                            "no code address may leave the far segment's objects")
      endif()
      if(outside AND NOT in_text)
        message(FATAL_ERROR "${object}: ${section} holds the address of ${name} of another "
                            "object, which could be code of the other segment")
      endif()
      if(outside)
        list(APPEND valued ${name})
      endif()
    else()
      message(FATAL_ERROR "${object}: relocation ${type} against ${name} is not handled")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES called)
  list(REMOVE_DUPLICATES valued)
  foreach(name IN LISTS called)
    if(name IN_LIST valued)
      message(FATAL_ERROR "${object}: ${name} is both called and taken as a value")
    endif()
  endforeach()
  foreach(v text exported copies data called valued)
    set(${prefix}_${v} "${${v}}" PARENT_SCOPE)
  endforeach()
endfunction()

list(LENGTH OBJECTS count)
list(LENGTH OUTPUTS outputs_count)
if(NOT count EQUAL outputs_count)
  message(FATAL_ERROR "DosFarSegment.cmake: OBJECTS and OUTPUTS differ in length")
endif()
math(EXPR last "${count} - 1")
set(all_exported "")
foreach(i RANGE ${last})
  list(GET OBJECTS ${i} object)
  analyse(${object} o${i})
  list(APPEND all_exported ${o${i}_exported})
endforeach()

set(all_farcalls "")
foreach(i RANGE ${last})
  list(GET OBJECTS ${i} object)
  list(GET OUTPUTS ${i} output)
  set(args -R .group)
  foreach(section IN LISTS o${i}_text)
    string(REGEX REPLACE "^\\.text" ".fartext" renamed ${section})
    list(APPEND args --rename-section ${section}=${renamed})
  endforeach()
  foreach(name IN LISTS o${i}_copies)
    list(APPEND args --localize-symbol=${name})
  endforeach()
  foreach(name IN LISTS o${i}_data)
    list(APPEND args --weaken-symbol=${name})
  endforeach()
  foreach(name IN LISTS o${i}_valued)
    if(name IN_LIST all_exported)
      message(FATAL_ERROR "${object} takes the address of ${name}, code of the far segment")
    endif()
  endforeach()
  foreach(name IN LISTS o${i}_exported)
    list(APPEND args --redefine-sym ${name}=${name}.far)
  endforeach()
  foreach(name IN LISTS o${i}_called)
    if(name IN_LIST all_exported)
      list(APPEND args --redefine-sym ${name}=${name}.far)
    else()
      list(APPEND args --redefine-sym ${name}=${name}.farcall)
      list(APPEND all_farcalls ${name})
    endif()
  endforeach()
  execute_process(COMMAND ${OBJCOPY} ${args} ${object} ${output} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "objcopy of ${object} failed")
  endif()
endforeach()
list(REMOVE_DUPLICATES all_farcalls)

set(stubs "// Made by cmake/DosFarSegment.cmake.\n\t.code16\n")
foreach(name IN LISTS all_exported)
  string(APPEND stubs "\t.section .text.near.${name}, \"ax\"\n\t.globl ${name}\n${name}:\n"
                      "\tpushl $${name}.rec\n\tjmp DosCallFar\n"
                      "\t.section .rodata.near.${name}, \"a\"\n\t.p2align 2\n"
                      "${name}.rec:\n\t.long ${name}.far\n")
endforeach()
foreach(name IN LISTS all_farcalls)
  string(APPEND stubs "\t.section .fartext.farcall.${name}, \"ax\"\n\t.globl ${name}.farcall\n"
                      "${name}.farcall:\n\tpushl $${name}.rec\n\tjmp DosCallNear\n"
                      "\t.section .rodata.farcall.${name}, \"a\"\n\t.p2align 2\n"
                      "${name}.rec:\n\t.long ${name}\n")
endforeach()
file(WRITE ${STUBS}.new "${stubs}")
file(COPY_FILE ${STUBS}.new ${STUBS} ONLY_IF_DIFFERENT)
file(REMOVE ${STUBS}.new)
