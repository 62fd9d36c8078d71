# The libraries of the test suite and the benchmarks, each found once for both. The program
# itself needs none of them.
if(RUVA_TESTS)
  find_package(GTest REQUIRED)
endif()
if(RUVA_TESTS OR RUVA_BENCH)
  # GMP is the tests' oracle and the benchmarks' peer: PkgConfig::GMP, with its C++ layer.
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(GMP REQUIRED IMPORTED_TARGET gmp gmpxx)
endif()
if(RUVA_BENCH)
  find_package(benchmark REQUIRED)
endif()
