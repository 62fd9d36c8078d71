#include "timing/guesstime.h"

#include <algorithm>

#include "core/runvars.h"
#include "engine/calcpi.h"
#include "platform/platform.h"
#include "platform/stage_times.h"
#include "timing/disptime.h"

namespace {

// The series needs at least 5 decimals, and a trial runs with N - 4.
constexpr uint32_t SMALLEST_TRIAL = 9;

// Hides a value from the optimiser, so that the work that made it is done in every pass.
template <typename T>
inline void opaque(T& value) {
    asm volatile("" : "+r"(value));
}

}  // namespace

uint32_t TICKCOUNT(uint32_t enough, BesideCount beside) {
    platform::Platform& dos = platform::current();
    const uint32_t first = dos.read_tick_counter();
    if (beside != nullptr) beside(first);
    while (dos.read_tick_counter() == first) {
    }
    platform::stage_done("edge wait");
    const uint32_t measuring = first + 1;
    volatile uint32_t MAGIC;
    uint32_t factor = 314159;
    uint32_t count = 0;
    do {
        ++count;
        opaque(factor);
        uint64_t product = uint64_t{count} * factor;
        opaque(product);
        count = static_cast<uint32_t>(product / factor);
        MAGIC = 314159;
        count += MAGIC;
        opaque(count);
        count -= MAGIC;
    } while (dos.read_tick_counter() == measuring && count < enough);
    platform::stage_done("speed count");
    return count;
}

uint32_t TESTDIGITS(bool first, BesideCount beside) {
    const uint32_t k = first ? 300 : 250;
    // floor(count * 300 / 1090) > DIGITS once count * 300 >= (DIGITS + 1) * 1090.
    const uint64_t past_digits = ((uint64_t{DIGITS} + 1) * 1090 + 299) / 300;
    const uint32_t enough =
        first ? static_cast<uint32_t>(std::min<uint64_t>(past_digits, UINT32_MAX)) : UINT32_MAX;
    return static_cast<uint32_t>(uint64_t{TICKCOUNT(enough, beside)} * k / 1090);
}

uint64_t MULT64BIT(uint64_t value, uint32_t factor) {
    const auto low = static_cast<uint32_t>(value);
    const auto high = static_cast<uint32_t>(value >> 32);
    return uint64_t{low} * factor + (uint64_t{static_cast<uint32_t>(high * factor)} << 32);
}

void GUESSTIME(RunBeside beside) {
    const uint32_t n1 = TESTDIGITS(true, beside.begin);
    if (DIGITS < n1) return;
    // Too small a trial (a speed count of 32 or less) makes no estimate.
    if (n1 < SMALLEST_TRIAL) return;
    const uint32_t d = DIGITS;
    platform::Platform& dos = platform::current();

    print_message(ESTIMATEPROMPT);
    if (beside.stop != nullptr) beside.stop();
    DIGITS = n1 - 4;
    const SumBuffer first = CALCPI();
    const uint32_t t1 = TICK;

    // The second trial must be smaller than the first, so that it fits wherever the first did,
    // large enough for the series, and its divisor N1^2 - N2^2 a non-zero 32-bit value; otherwise
    // it is not run at all.
    const uint32_t n2 = TESTDIGITS(false);
    const uint64_t divisor = uint64_t{n1} * n1 - uint64_t{n2} * n2;
    bool valid = n2 >= SMALLEST_TRIAL && n2 < n1 && divisor <= UINT32_MAX;
    uint32_t estimate = 0;
    SumBuffer second{};
    if (valid) {
        DIGITS = n2 - 4;
        second = CALCPI();
        const uint32_t t2 = TICK;
        const uint64_t spread_by_d = uint64_t{t1 - t2} * d;
        const uint64_t dividend = MULT64BIT(MULT64BIT(spread_by_d, d), 5);
        // An exact dividend of 2^64 or more over a 32-bit divisor is a quotient of 2^32 or more,
        // however small the dividend modulo 2^64 may be.
        const bool dividend_exact = spread_by_d <= UINT64_MAX / (uint64_t{d} * 5);
        const uint64_t q = dividend / divisor;
        valid = t2 <= t1 && dividend_exact && q <= UINT32_MAX;
        estimate = static_cast<uint32_t>(q / 91);
    }
    DIGITS = d;
    if (valid) {
        DISPTIME(estimate, false);
    } else {
        print_message(ESTIMATECLEAR);
    }
    dos.free_memory(first.segment);
    if (second.words != nullptr) dos.free_memory(second.segment);
}
