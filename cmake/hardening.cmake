# The hardening that a Debian package gets from dpkg-buildflags, given here so that a plain
# `cmake --build` has it too: stack protector, _FORTIFY_SOURCE, stack clash protection, control
# flow protection where the processor has it, PIE, full RELRO with immediate binding.
include(CheckCXXCompilerFlag)
include(CheckPIESupported)

check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-fstack-protector-strong -fstack-clash-protection)
# Fortification works on optimised code only, and a definition from the builder's own flags
# is replaced rather than redefined.
add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=3>")
check_cxx_compiler_flag(-fcf-protection RUVA_HAS_CF_PROTECTION)
if(RUVA_HAS_CF_PROTECTION)
  add_compile_options(-fcf-protection)
endif()
add_link_options(LINKER:-z,relro LINKER:-z,now)
