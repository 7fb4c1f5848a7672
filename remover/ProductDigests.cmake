# The digests of the product files as built, compiled into WENTRAX so that
# it removes a file only when its content is the product file's. Included
# by dist/CMakeLists.txt once src_<NAME> names the source of every product
# file and product_names holds the product file list. The remover's own
# file and the two archives are not in the table: the remover compares
# with its own file, and an archive is judged by the members it holds.
# Where the DOS build exists, the Linux remover also gets the DOS forms
# (below), so that the DOS distribution installed beside the Linux
# product is removed whole.
# The product files must therefore be delivered byte for byte as built
# (installed as files, never stripped or relinked on the way).
add_executable(product_digests ${CMAKE_SOURCE_DIR}/remover/tools/product_digests.cpp
                               ${CMAKE_SOURCE_DIR}/remover/file_digest.cpp)
target_include_directories(product_digests PRIVATE ${CMAKE_SOURCE_DIR})
set_target_properties(product_digests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/tools)

set(digests_file ${CMAKE_CURRENT_BINARY_DIR}/product_digests.inc)
set(digest_args "")
set(digest_depends "")
foreach(name ${product_names})
  if(name STREQUAL "WENTRAX.EXE" OR name STREQUAL "VARNEL14.EXE" OR name STREQUAL "VARNEL14.LZH")
    continue()
  endif()
  list(APPEND digest_args "${name}=${src_${name}}")
  list(APPEND digest_depends ${src_${name}})
endforeach()
add_custom_command(
  OUTPUT ${digests_file}
  COMMAND product_digests ${digests_file} $<TARGET_FILE:varnel_sfx_stub> ${digest_args}
  DEPENDS product_digests varnel_sfx_stub dravok zorvik ${digest_depends}
  COMMENT "Taking the digests of the product files for WENTRAX"
  VERBATIM)
add_custom_target(varnel-product-digests DEPENDS ${digests_file})
add_dependencies(varnel-product-digests varnel-examples)
add_dependencies(wentrax varnel-product-digests)
target_compile_definitions(wentrax PRIVATE VARNEL_PRODUCT_DIGESTS="${digests_file}")

# The remover's tests put the delivered files on their drives.
if(TARGET remover_test)
  add_dependencies(remover_test varnel-archives)
endif()

# WENTRAX16.EXE: the same remover built as a real-mode DOS program with the
# DOS platform (copied to a DOS drive as WENTRAX.EXE). Its table holds the
# DOS distribution's files (dos_src_<NAME>, set beside src_<NAME>): the
# programs as built for DOS, the DOS model as ZORVIK.MDL, the DOS
# self-extractor's program, and the files that are the same bytes on DOS
# as on Linux. A name without a DOS form (the compiler until its DOS build
# exists) is no DOS product file, and the DOS remover leaves it alone.
# Built for size: the walk waits on DOS, and only a file of a product
# file's size is read.
if(COMMAND varnel_dos_program AND TARGET varnel_sfx_dos)
  set(dos_digests_file ${CMAKE_CURRENT_BINARY_DIR}/product_digests_dos.inc)
  set(dos_digest_args "")
  set(dos_digest_depends "")
  foreach(name ${product_names})
    if(name STREQUAL "WENTRAX.EXE" OR name STREQUAL "VARNEL14.EXE" OR name STREQUAL "VARNEL14.LZH"
       OR NOT DEFINED dos_src_${name})
      continue()
    endif()
    list(APPEND dos_digest_args "${name}=${dos_src_${name}}")
    list(APPEND dos_digest_depends ${dos_src_${name}})
  endforeach()
  set(dos_digest_targets zorvik16 varnel_sfx_dos varnel-dos-programs)
  if(TARGET dravok16)
    list(APPEND dos_digest_targets dravok16)
  endif()
  add_custom_command(
    OUTPUT ${dos_digests_file}
    COMMAND product_digests ${dos_digests_file} ${dos_dir}/tools/VSFX16.EXE ${dos_digest_args}
    DEPENDS product_digests ${dos_dir}/tools/VSFX16.EXE ${dos_digest_targets} ${dos_digest_depends}
    COMMENT "Taking the digests of the DOS product files for WENTRAX16.EXE"
    VERBATIM)
  add_custom_target(varnel-product-digests-dos DEPENDS ${dos_digests_file})
  file(GLOB dos_remover_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/remover/*.cpp)
  varnel_dos_program(wentrax16 ${VARNEL_BIN_DIR}/WENTRAX16.EXE ${dos_remover_sources}
                     DEFINES VARNEL_PRODUCT_DIGESTS="${dos_digests_file}" FLAGS -Os)
  add_dependencies(wentrax16 varnel-product-digests-dos)

  # The Linux remover knows the DOS distribution too, which is installed
  # beside the Linux product: the same DOS forms and the DOS self-extractor's
  # program, and WENTRAX16.EXE as a form of WENTRAX.EXE (which the DOS
  # remover itself cannot hold, being made from its own table).
  set(dos_all_digests_file ${CMAKE_CURRENT_BINARY_DIR}/product_digests_dos_all.inc)
  add_custom_command(
    OUTPUT ${dos_all_digests_file}
    COMMAND product_digests ${dos_all_digests_file} ${dos_dir}/tools/VSFX16.EXE ${dos_digest_args}
            WENTRAX.EXE=${dos_src_WENTRAX.EXE}
    DEPENDS product_digests ${dos_dir}/tools/VSFX16.EXE ${dos_digest_targets} wentrax16
            ${dos_digest_depends} ${dos_src_WENTRAX.EXE}
    COMMENT "Taking the digests of the DOS product files for WENTRAX.EXE"
    VERBATIM)
  add_custom_target(varnel-product-digests-dos-all DEPENDS ${dos_all_digests_file})
  add_dependencies(wentrax varnel-product-digests-dos-all)
  if(TARGET remover_test)
    add_dependencies(remover_test varnel-dos-archives)
  endif()
  target_compile_definitions(wentrax PRIVATE VARNEL_PRODUCT_DIGESTS_DOS="${dos_all_digests_file}")
endif()
