# What `cmake --install` puts in place, and the Debian package that CPack makes of it: the
# program, its manual page and, under share/doc/ruva, the licence and the change log, the two
# texts compressed as Debian keeps them.
function(ruva_gzip source target)
  add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/${target}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${PROJECT_BINARY_DIR}/${target}
    COMMAND gzip -9nf ${PROJECT_BINARY_DIR}/${target}
    DEPENDS ${source}
    VERBATIM)
endfunction()
ruva_gzip(${PROJECT_SOURCE_DIR}/doc/ruva.1 ruva.1)
ruva_gzip(${PROJECT_SOURCE_DIR}/packaging/changelog changelog)
add_custom_target(ruva_doc ALL DEPENDS ${PROJECT_BINARY_DIR}/ruva.1.gz ${PROJECT_BINARY_DIR}/changelog.gz)

install(TARGETS ruva RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_BINARY_DIR}/ruva.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES packaging/copyright ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
# For lintian: why the package is as it is where lintian would have it otherwise.
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
        RENAME ruva)

set(CPACK_PACKAGE_NAME ruva)
set(CPACK_PACKAGE_CONTACT "ruva maintainers <ruva@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "compute pi to up to 157822 decimals in fixed point")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[
ruva computes the decimal expansion of pi by Gauss's arctangent formula,
pi = 48 arctan(1/18) + 32 arctan(1/57) - 20 arctan(1/239), in fixed point on
large integers held as arrays of 32-bit words, and writes from 8 to 157822
decimals to the screen or to a text file, in groups of five digits, ten groups
to a line.
.
It is a program of the MS-DOS days brought to Linux whole: the same French
dialogue, the same run-time estimate and the same digit text, byte for byte.]=])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_RUVA_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/strip-package.cmake)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_GENERATOR DEB)
include(CPack)
