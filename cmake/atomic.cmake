# Where the processor has no instruction for an atomic operation of some width (64-bit words on
# armel and mipsel), GCC calls libatomic for it. The program's atomics are tried here, as the
# code uses them, first without the library, then with it; ruva_atomic links it only where the
# first try fails, so that elsewhere the program needs no library that it does not use.
include(CheckCXXSourceCompiles)
include(CMakePushCheckState)

set(ruva_atomic_program [=[
#include <atomic>
#include <cstdint>
std::atomic<std::uint64_t> state{0};
std::atomic<std::uint32_t> events{0};
std::atomic<std::uint8_t> flag{0};
int main(int argc, char**) {
    std::uint64_t s = state.load(std::memory_order_acquire);
    while (!state.compare_exchange_weak(s, s + static_cast<std::uint64_t>(argc),
                                        std::memory_order_acq_rel)) {
    }
    state.store(s << 40, std::memory_order_release);
    events.fetch_add(1, std::memory_order_seq_cst);
    flag.store(1, std::memory_order_release);
    return static_cast<int>(state.load() >> 40) + flag.load(std::memory_order_acquire) +
           static_cast<int>(events.load());
}
]=])

cmake_push_check_state(RESET)
set(CMAKE_REQUIRED_QUIET ON)
check_cxx_source_compiles("${ruva_atomic_program}" RUVA_ATOMICS_INLINE)
if(NOT RUVA_ATOMICS_INLINE)
  set(CMAKE_REQUIRED_LIBRARIES atomic)
  check_cxx_source_compiles("${ruva_atomic_program}" RUVA_ATOMICS_IN_LIBATOMIC)
endif()
cmake_pop_check_state()

add_library(ruva_atomic INTERFACE)
if(RUVA_ATOMICS_INLINE)
  message(STATUS "Atomic operations: inline, without libatomic")
elseif(RUVA_ATOMICS_IN_LIBATOMIC)
  message(STATUS "Atomic operations: some in libatomic, linked")
  target_link_libraries(ruva_atomic INTERFACE atomic)
else()
  message(FATAL_ERROR "The program's atomic operations link neither without libatomic nor with it")
endif()
