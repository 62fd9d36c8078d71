# What `cmake --install` puts in place: the program, its manual pages (English, and French as
# the program speaks French), uncompressed, and the user's docs: NEWS and a README of what to type
# and what it prints (the developers' README.md stays in the source). The Debian package that CPack
# makes adds, in a component of its own that a plain install leaves out, what Debian's packaging
# carries: the pages and texts compressed, the copyright file, the Debian change log and the
# lintian override.

# The pages with the version of this project in their title line.
function(ruva_manual source target)
  file(READ ${source} page)
  string(REGEX REPLACE "^(\\.TH [^\n]* \")ruva(\" [^\n]*)" "\\1ruva ${PROJECT_VERSION}\\2" page "${page}")
  if(NOT page MATCHES "^\\.TH [^\n]* \"ruva ${PROJECT_VERSION}\"")
    message(FATAL_ERROR "${source}: its .TH line names no \"ruva\" to give the version to")
  endif()
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/${target} CONTENT "${page}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
endfunction()
ruva_manual(${PROJECT_SOURCE_DIR}/doc/ruva.1 man/ruva.1)
ruva_manual(${PROJECT_SOURCE_DIR}/doc/ruva.fr.1 man/fr/ruva.1)

# The Debian change log carries the version in its own top line, with the Debian revision that
# the CPack package takes too: the upstream part must be this project's.
set(debian_log ${PROJECT_SOURCE_DIR}/packaging/debian/changelog)
file(STRINGS ${debian_log} top LIMIT_COUNT 1)
if(NOT top MATCHES "^ruva \\(${PROJECT_VERSION}-([0-9]+)\\) ")
  message(FATAL_ERROR "packaging/debian/changelog begins with \"${top}\", not version ${PROJECT_VERSION}")
endif()
set(CPACK_DEBIAN_PACKAGE_RELEASE ${CMAKE_MATCH_1})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${debian_log})

function(ruva_gzip source target)
  add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/${target}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${PROJECT_BINARY_DIR}/${target}
    COMMAND gzip -9nf ${PROJECT_BINARY_DIR}/${target}
    DEPENDS ${source}
    VERBATIM)
endfunction()
ruva_gzip(${PROJECT_BINARY_DIR}/man/ruva.1 package/ruva.1)
ruva_gzip(${PROJECT_BINARY_DIR}/man/fr/ruva.1 package/fr/ruva.1)
ruva_gzip(${debian_log} package/changelog.Debian)
ruva_gzip(${PROJECT_SOURCE_DIR}/NEWS package/NEWS)
add_custom_target(
  ruva_package_docs ALL
  DEPENDS ${PROJECT_BINARY_DIR}/package/ruva.1.gz ${PROJECT_BINARY_DIR}/package/fr/ruva.1.gz
          ${PROJECT_BINARY_DIR}/package/changelog.Debian.gz ${PROJECT_BINARY_DIR}/package/NEWS.gz)

install(TARGETS ruva RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
install(FILES ${PROJECT_BINARY_DIR}/man/ruva.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT docs)
install(FILES ${PROJECT_BINARY_DIR}/man/fr/ruva.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/fr/man1 COMPONENT docs)
install(FILES NEWS DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT docs)
install(FILES doc/README.user DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME README COMPONENT docs)

set(debian_docs ${CMAKE_INSTALL_DATAROOTDIR}/doc/ruva)
install(FILES ${PROJECT_BINARY_DIR}/package/ruva.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_BINARY_DIR}/package/fr/ruva.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/fr/man1
        COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES packaging/debian/copyright ${PROJECT_BINARY_DIR}/package/changelog.Debian.gz
              ${PROJECT_BINARY_DIR}/package/NEWS.gz
        DESTINATION ${debian_docs} COMPONENT debian EXCLUDE_FROM_ALL)
# Under 4 KiB, the README stays uncompressed, as dh_compress leaves it.
install(FILES doc/README.user DESTINATION ${debian_docs} RENAME README COMPONENT debian EXCLUDE_FROM_ALL)
# For lintian: why the package is as it is where lintian would have it otherwise.
install(FILES packaging/debian/ruva.lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
        RENAME ruva COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_PACKAGE_NAME ruva)
set(CPACK_PACKAGE_CONTACT "ruva maintainers <ruva@example.org>")
# The description is the one of the Debian source package's control file.
file(READ ${PROJECT_SOURCE_DIR}/packaging/debian/control control)
if(NOT control MATCHES "\nDescription: ([^\n]+)\n(( [^\n]*\n)+)")
  message(FATAL_ERROR "packaging/debian/control: no Description field")
endif()
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_MATCH_1}")
string(REGEX REPLACE "(^|\n) " "\\1" description "${CMAKE_MATCH_2}")
string(STRIP "${description}" CPACK_DEBIAN_PACKAGE_DESCRIPTION)
# CPack's DEB generator takes the description apart as a list, where a double quote comes out
# as a semicolon.
if(CPACK_DEBIAN_PACKAGE_DESCRIPTION MATCHES "\"")
  message(FATAL_ERROR "packaging/debian/control: a double quote in the Description, which CPack mangles")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/packaging/debian/control)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The program and what Debian's packaging adds; the uncompressed pages stay out.
set(CPACK_COMPONENTS_ALL program debian)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_RUVA_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/strip-package.cmake)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_GENERATOR DEB)
include(CPack)
