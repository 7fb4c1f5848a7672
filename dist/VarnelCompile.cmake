# varnel_compile(<name> <source.VRL> <output directory>)
# Compiles a Varnel source with the DRAVOK.EXE of this build into
# <output directory>/<name>.EXE. The compile runs in a folder of its own
# (the listing QELVIN.ERR is kept there as <name>.ERR), and a compile with
# errors fails the build with the listing shown.
set(VARNEL_COMPILE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/compile_varnel.cmake)

function(varnel_compile name source outdir)
  add_custom_command(
    OUTPUT ${outdir}/${name}.EXE
    COMMAND ${CMAKE_COMMAND}
      -DDRAVOK=$<TARGET_FILE:dravok>
      -DSOURCE=${source}
      -DNAME=${name}
      -DOUTDIR=${outdir}
      -P ${VARNEL_COMPILE_SCRIPT}
    DEPENDS ${source} dravok zorvik ${VARNEL_COMPILE_SCRIPT}
    COMMENT "Compiling ${name}.VRL with DRAVOK"
    VERBATIM)
endfunction()
