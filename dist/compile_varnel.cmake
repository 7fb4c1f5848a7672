# Runs DRAVOK on one source; see VarnelCompile.cmake. The compiler's exit
# code is 0 even after errors, so success is the executable's existence.
set(work ${OUTDIR}/.compile-${NAME})
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
file(REMOVE ${OUTDIR}/${NAME}.EXE)
configure_file(${SOURCE} ${work}/${NAME}.VRL COPYONLY)
execute_process(
  COMMAND ${DRAVOK} ${OPTIONS} ${NAME}.VRL
  WORKING_DIRECTORY ${work}
  INPUT_FILE /dev/null
  OUTPUT_VARIABLE screen
  ERROR_VARIABLE screen
  RESULT_VARIABLE rc
  TIMEOUT 60)
if(EXISTS ${work}/QELVIN.ERR)
  file(RENAME ${work}/QELVIN.ERR ${OUTDIR}/${NAME}.ERR)
endif()
if(NOT EXISTS ${work}/${NAME}.EXE)
  set(listing "")
  if(EXISTS ${OUTDIR}/${NAME}.ERR)
    file(READ ${OUTDIR}/${NAME}.ERR listing)
  endif()
  message(FATAL_ERROR "DRAVOK did not build ${NAME}.EXE (exit ${rc}).\n${screen}\n${listing}")
endif()
file(RENAME ${work}/${NAME}.EXE ${OUTDIR}/${NAME}.EXE)
file(REMOVE_RECURSE ${work})
