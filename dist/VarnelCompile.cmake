# varnel_compile(<name> <source.VRL> <output directory> [DOS])
# Compiles a Varnel source with the DRAVOK.EXE of this build into
# <output directory>/<name>.EXE, with DOS a DOS program on ZORVIK16.MDL
# (--target=dos). The compile runs in a folder of its own (the listing
# QELVIN.ERR is kept there as <name>.ERR), and a compile with errors fails
# the build with the listing shown.
set(VARNEL_COMPILE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/compile_varnel.cmake)

function(varnel_compile name source outdir)
  cmake_parse_arguments(PARSE_ARGV 3 compile "DOS" "" "")
  set(options "")
  set(models zorvik)
  if(compile_DOS)
    set(options --target=dos)
    set(models zorvik16 ${VARNEL_BIN_DIR}/ZORVIK16.MDL)
  endif()
  add_custom_command(
    OUTPUT ${outdir}/${name}.EXE
    COMMAND ${CMAKE_COMMAND}
      -DDRAVOK=$<TARGET_FILE:dravok>
      -DSOURCE=${source}
      -DNAME=${name}
      -DOUTDIR=${outdir}
      "-DOPTIONS=${options}"
      -P ${VARNEL_COMPILE_SCRIPT}
    DEPENDS ${source} dravok ${models} ${VARNEL_COMPILE_SCRIPT}
    COMMENT "Compiling ${name}.VRL with DRAVOK"
    VERBATIM)
endfunction()
