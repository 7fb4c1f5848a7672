# The product as Linux users install it: cmake --install and a Debian package.
#
#   <prefix>/lib/varnel/                the product's own folder: its 21 files
#                                       and the hooks folder, as on the PC, and
#                                       the DOS model ZORVIK16.MDL
#   <prefix>/bin/dravok, bin/wentrax    symbolic links into that folder
#   <prefix>/share/man/man1, man7       dravok(1), wentrax(1), varnel(7)
#   <prefix>/share/vim/vimfiles         syntax and filetype detection for .vrl
#   <prefix>/share/bash-completion      completion for dravok
#   <prefix>/share/varnel/varnel-env.sh the shell hook
#   <prefix>/share/varnel/dos/          the DOS distribution, where the build
#                                       makes it: the 21 files of the DOS
#                                       product, archives included
#   <prefix>/lib/cmake/Varnel           find_package(Varnel)
#
# The links keep the compiler's own file in the product folder, so that it
# finds ZORVIK.MDL beside itself through /proc/self/exe, while the name it is
# started by ("dravok") selects the Unix face.
#
# Included from the top CMakeLists.txt before the subdirectories, so that it
# sets the product folder before dist/ lays out the 21 files there. The tests
# of the installed tree are in tests/install/.

set(VARNEL_PRODUCT_DIR "lib/varnel" CACHE STRING
  "Directory under the install prefix for the product files")
# The DOS product is data to this system: programs for another machine,
# the same on every architecture, copied to a DOS drive or mounted as one
# in an emulator. So it lies under share/, and its files are not marked
# executable: this system cannot run them.
set(VARNEL_DOS_DIST_DIR "share/varnel/dos" CACHE STRING
  "Directory under the install prefix for the DOS distribution")
foreach(dir VARNEL_PRODUCT_DIR VARNEL_DOS_DIST_DIR)
  if(IS_ABSOLUTE "${${dir}}")
    message(FATAL_ERROR "${dir} must be relative to the install prefix")
  endif()
endforeach()

set(varnel_unix_dir ${CMAKE_CURRENT_LIST_DIR})
set(varnel_unix_stage ${CMAKE_BINARY_DIR}/unix)
file(MAKE_DIRECTORY ${varnel_unix_stage})

# The two commands in bin/, as relative links so that the tree can move
# (DESTDIR, dpkg, a prefix chosen at install time).
file(RELATIVE_PATH varnel_bin_to_product /p/bin /p/${VARNEL_PRODUCT_DIR})
foreach(pair dravok:DRAVOK.EXE wentrax:WENTRAX.EXE)
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 link)
  list(GET pair 1 target)
  file(REMOVE ${varnel_unix_stage}/${link})
  file(CREATE_LINK ${varnel_bin_to_product}/${target} ${varnel_unix_stage}/${link} SYMBOLIC)
  install(FILES ${varnel_unix_stage}/${link} DESTINATION bin)
endforeach()

# The DOS model, where the build makes it: dravok --target=dos takes it from
# beside the compiler.
if(VARNEL_DOS_BUILT)
  install(PROGRAMS ${CMAKE_BINARY_DIR}/bin/ZORVIK16.MDL DESTINATION ${VARNEL_PRODUCT_DIR})
endif()

install(FILES ${varnel_unix_dir}/man/dravok.1 ${varnel_unix_dir}/man/wentrax.1
  DESTINATION share/man/man1)
install(FILES ${varnel_unix_dir}/man/varnel.7 DESTINATION share/man/man7)
install(DIRECTORY ${varnel_unix_dir}/vim/ DESTINATION share/vim/vimfiles)
install(FILES ${varnel_unix_dir}/bash-completion/dravok
  DESTINATION share/bash-completion/completions)
install(FILES ${CMAKE_SOURCE_DIR}/dist/hooks/varnel-env.sh DESTINATION share/varnel)

# find_package(Varnel): the config file finds bin/dravok relative to itself.
include(CMakePackageConfigHelpers)
configure_package_config_file(${varnel_unix_dir}/cmake/VarnelConfig.cmake.in
  ${varnel_unix_stage}/VarnelConfig.cmake
  INSTALL_DESTINATION lib/cmake/Varnel
  PATH_VARS VARNEL_PRODUCT_DIR)
write_basic_package_version_file(${varnel_unix_stage}/VarnelConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${varnel_unix_stage}/VarnelConfig.cmake ${varnel_unix_stage}/VarnelConfigVersion.cmake
  DESTINATION lib/cmake/Varnel)

# cpack -G DEB in the build folder: everything above under /usr.
set(CPACK_PACKAGE_NAME varnel)
set(CPACK_PACKAGE_VENDOR "Varnel")
set(CPACK_PACKAGE_CONTACT "Varnel maintainers <varnel@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "compiler of batch-style programs into stand-alone executables")
set(CPACK_PACKAGE_DESCRIPTION
  "Varnel compiles programs written in a line-oriented command language in the manner of a DOS batch file (screens, keys, variables, jumps, inquiries about files and drives, running other programs) into stand-alone executables. The package holds the compiler dravok, the runtime model, the remover wentrax, the manuals, vim and bash support, the shell hook and a CMake package.")
if(VARNEL_DOS_BUILT)
  string(APPEND CPACK_PACKAGE_DESCRIPTION
    " With it comes the product built for DOS in /usr/${VARNEL_DOS_DIST_DIR}: the compiler, runtime model, remover and installer as DOS programs, the documents and examples, and the DOS self-extracting archive.")
endif()
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Compiled programs and the runtime model are static executables: stripping
# or rewriting them would only change the bytes every program starts with.
set(CPACK_STRIP_FILES OFF)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
