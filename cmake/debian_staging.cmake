# Run by CPack on the staged tree of the Debian package, before it is
# packed: what Debian's policy asks of a package beyond the install rules.
# - manual pages compressed with gzip -9n (no name, no time stamp);
# - /usr/share/doc/declsift/copyright, both licences in Debian's
#   machine-readable format;
# - /usr/share/doc/declsift/changelog.gz, compressed the same way.

set(root ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(doc ${root}/${CPACK_DECLSIFT_DOC_DIR})

find_program(GZIP gzip REQUIRED)
function(gzip_in_place file)
  execute_process(COMMAND ${GZIP} -9nf ${file} COMMAND_ERROR_IS_FATAL ANY)
endfunction()

file(GLOB_RECURSE manual_pages ${root}/${CPACK_DECLSIFT_MAN_DIR}/*)
foreach(page ${manual_pages})
  if(NOT page MATCHES "\\.gz$")
    gzip_in_place(${page})
  endif()
endforeach()

# A licence text in a copyright file: every line indented by one space, an
# empty line written as " .".
function(copyright_body text_file out_var)
  file(READ ${text_file} text)
  string(REGEX REPLACE "\n+$" "" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(body "")
  foreach(line IN LISTS lines)
    if(line STREQUAL "")
      string(APPEND body " .\n")
    else()
      string(APPEND body " ${line}\n")
    endif()
  endforeach()
  set(${out_var} "${body}" PARENT_SCOPE)
endfunction()
copyright_body(${doc}/LICENSE expat)
copyright_body(${doc}/LICENSE-UNICODE unicode)
file(WRITE ${doc}/copyright "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: declsift

Files: *
Copyright: 2026 The declsift authors
License: Expat

Files: syntax/unicode_tables.cpp
Copyright: 2026 The declsift authors
           Unicode, Inc. (the data that the tables are derived from)
License: Expat and Unicode-data

License: Expat
${expat}
License: Unicode-data
${unicode}")

string(TIMESTAMP now "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${doc}/changelog "declsift (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium

  * Package built by CPack from the declsift sources.

 -- ${CPACK_PACKAGE_CONTACT}  ${now}
")
gzip_in_place(${doc}/changelog)
