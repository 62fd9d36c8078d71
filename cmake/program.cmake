# The program. Its code never throws, catches or asks an object's type, and needs nothing of the
# C++ run-time library: no operator new, no exceptions, no RTTI. So the program is its parts'
# sources built once more without exceptions and RTTI, and linked as a C program is: the C
# library and the compiler's own helpers (libgcc, and libgcc_s only where a target needs it, as
# gcc links them), so that it needs libstdc++ neither to build nor to run, and a use of it stops
# the link. The parts' libraries, which the tests and benchmarks link, keep both: a test ends a
# simulated run with an exception that passes through the program's code. The libraries are
# built only for what links them; whatever else they link (a library of the system's), the
# program links.
#   ruva_program(target main_source PARTS library...)
function(ruva_program target main_source)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "PARTS")
  set(sources ${main_source})
  set(links)
  foreach(part IN LISTS arg_PARTS)
    get_target_property(part_links ${part} LINK_LIBRARIES)
    foreach(link IN LISTS part_links)
      if(link AND NOT link IN_LIST arg_PARTS)
        list(APPEND links ${link})
      endif()
    endforeach()
    get_target_property(part_sources ${part} SOURCES)
    get_target_property(folder ${part} SOURCE_DIR)
    foreach(source IN LISTS part_sources)
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${folder})
      list(APPEND sources ${source})
    endforeach()
    set_target_properties(${part} PROPERTIES EXCLUDE_FROM_ALL ON)
  endforeach()
  add_executable(${target} ${sources})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${links})
  ruva_without_cxx_runtime(${target})
endfunction()

# A target built without exceptions and RTTI and linked as a C program is (the program, and the
# benchmarks' program that does nothing, which stands beside it in bench/budget).
function(ruva_without_cxx_runtime target)
  target_compile_options(${target} PRIVATE -fno-exceptions -fno-rtti)
  # The sanitizers' run-time libraries bring their own needs: those builds link as C++ does.
  if(NOT RUVA_SANITIZE AND NOT RUVA_FUZZ)
    target_link_options(${target} PRIVATE -nodefaultlibs)
    set(helpers -lgcc -Wl,--push-state,--as-needed -lgcc_s -Wl,--pop-state)
    target_link_libraries(${target} PRIVATE ${helpers} -lc ${helpers})
  endif()
endfunction()
