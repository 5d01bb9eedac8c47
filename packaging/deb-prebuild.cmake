# Run by cpack once it has installed the package's files into its staging folder, before it packs
# them. CPack's own dependency search (CPACK_DEBIAN_PACKAGE_SHLIBDEPS) would also give the package
# maintainer scripts that call ldconfig, for any library under usr/lib, though the loader's cache
# has nothing to do with the private lib/countertest. So dpkg-shlibdeps is run here instead, on
# every ELF file, and the package has no maintainer scripts. Like Debian's dh_strip, it also drops
# the compiler's identification (.comment) from them.
set(Root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
file(GLOB_RECURSE Files LIST_DIRECTORIES false RELATIVE "${Root}" "${Root}/*")
set(Elf)
foreach(File IN LISTS Files)
  file(READ "${Root}/${File}" Magic LIMIT 4 HEX)
  if(Magic STREQUAL "7f454c46")
    list(APPEND Elf "./${File}")
  endif()
endforeach()
if(NOT Elf)
  message(FATAL_ERROR "deb-prebuild: no ELF file in ${Root}")
endif()

find_program(OBJCOPY objcopy REQUIRED)
foreach(File IN LISTS Elf)
  execute_process(COMMAND "${OBJCOPY}" --remove-section=.comment "${File}"
                  WORKING_DIRECTORY "${Root}" RESULT_VARIABLE Status ERROR_VARIABLE Error)
  if(NOT Status EQUAL 0)
    message(FATAL_ERROR "deb-prebuild: objcopy ${File}: ${Error}")
  endif()
endforeach()

# dpkg-shlibdeps wants a debian/control in its working folder, and a DEBIAN folder at the root
# to resolve the program's $ORIGIN run path; neither may stay in the package.
find_program(SHLIBDEPS dpkg-shlibdeps REQUIRED)
file(WRITE "${Root}/debian/control" "")
file(MAKE_DIRECTORY "${Root}/DEBIAN")
execute_process(COMMAND "${SHLIBDEPS}" -O ${Elf} WORKING_DIRECTORY "${Root}"
                RESULT_VARIABLE Status OUTPUT_VARIABLE Output ERROR_VARIABLE Error)
file(REMOVE_RECURSE "${Root}/debian" "${Root}/DEBIAN")
if(NOT Status EQUAL 0 OR NOT Output MATCHES "shlibs:Depends=([^\n]+)")
  message(FATAL_ERROR "deb-prebuild: dpkg-shlibdeps ${Elf}: ${Error}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
