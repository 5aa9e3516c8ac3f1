# The Debian package: "cpack --preset package" builds
# declsift_VERSION_ARCH.deb from everything that the install rules put in
# place, under the prefix /usr. debian_staging.cmake then turns the staged
# tree into what Debian's policy asks for.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME declsift)
set(CPACK_PACKAGE_VENDOR "The declsift authors")
set(CPACK_PACKAGE_CONTACT "The declsift authors <declsift@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "top-level declarations of Go source files as JSON")
# CPack puts the summary first and marks the empty line as Debian wants.
set(CPACK_PACKAGE_DESCRIPTION "declsift reads one Go source file, parses it as Go 1.25 with its own
parser and prints its top-level declarations as one line of JSON:
functions and methods with their receivers, types with their fields or
methods, variables and constants, documentation comments and line ranges.

The package also holds the C++ library behind the tool (headers, static
libraries, a CMake package and a pkg-config file) and the JSON Schema of
the output.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies are those of the programs' shared libraries, found by
# dpkg-shlibdeps; a statically linked build has none.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)

set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian_staging.cmake)
# Read by debian_staging.cmake.
set(CPACK_DECLSIFT_DOC_DIR ${CMAKE_INSTALL_DOCDIR})
set(CPACK_DECLSIFT_MAN_DIR ${CMAKE_INSTALL_MANDIR})

include(CPack)
