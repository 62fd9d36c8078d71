# Run by CPack on its staging copy of the package, before the package is made: strips the
# program as dh_strip does, its symbols and the sections .comment and .note with them.
# The staging copy holds the package's components in a folder of their own.
file(GLOB_RECURSE programs "${CPACK_TEMPORARY_DIRECTORY}/*${CPACK_PACKAGING_INSTALL_PREFIX}/bin/*")
foreach(program IN LISTS programs)
  execute_process(COMMAND ${CPACK_RUVA_STRIP} --remove-section=.comment --remove-section=.note
                          ${program} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
