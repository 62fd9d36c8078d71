// The double-precision pass of the series on AVX2 and FMA: four doubles to a vector.
// Everything after the target pragma is built for those instructions and runs only where
// the processor check (kernel_choice.h) found them.
#include "engine/series/avx2_series.h"

#ifdef RUVA_DOUBLE_PASSES

#include <immintrin.h>

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "engine/limbs/division_step.h"
#include "engine/limbs/double_digits.h"
#include "engine/series.h"
#include "engine/series/double_series.h"
#include "engine/series/task_plan.h"
#include "engine/sizes.h"
#include "engine/threads/team.h"
#include "engine/tuning.h"
#include "engine/working_memory.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif

namespace fast {

namespace {

struct Avx2 {
    static constexpr int LANES = 4;
    using D = __m256d;

    static D set1(double a) { return _mm256_set1_pd(a); }
    static D load(const double* p) { return _mm256_loadu_pd(p); }
    static void store(double* p, D a) { _mm256_storeu_pd(p, a); }
    static D add(D a, D b) { return _mm256_add_pd(a, b); }
    static D sub(D a, D b) { return _mm256_sub_pd(a, b); }
    static D mul(D a, D b) { return _mm256_mul_pd(a, b); }
    static D div(D a, D b) { return _mm256_div_pd(a, b); }
    static D fma(D a, D b, D c) { return _mm256_fmadd_pd(a, b, c); }
    static D fms(D a, D b, D c) { return _mm256_fmsub_pd(a, b, c); }
    static D fnma(D a, D b, D c) { return _mm256_fnmadd_pd(a, b, c); }
    static void to_floor(D& q, D& rest, D d, int64_t lane) {
        if (lane < 0 || lane >= LANES) return;
        const D below =
            _mm256_and_pd(_mm256_cmp_pd(_mm256_set_pd(3, 2, 1, 0),
                                        _mm256_set1_pd(static_cast<double>(lane)), _CMP_EQ_OQ),
                          _mm256_cmp_pd(rest, _mm256_setzero_pd(), _CMP_LT_OQ));
        rest = _mm256_add_pd(rest, _mm256_and_pd(below, d));
        q = _mm256_sub_pd(q, _mm256_and_pd(below, _mm256_set1_pd(1.0)));
    }
    // [below 2, below 3, a 0, a 1], then lanes 1, 0, 3 and 2 of that and of a in turn.
    static D shift_in(D below, D a) {
        return _mm256_shuffle_pd(_mm256_permute2f128_pd(below, a, 0x21), a, 0b0101);
    }
    static D hold(D now, D kept, int lanes) {
        const D lane = _mm256_set_pd(3, 2, 1, 0);
        return _mm256_blendv_pd(now, kept, _mm256_cmp_pd(lane, _mm256_set1_pd(lanes), _CMP_LT_OQ));
    }
    static void store_last(double* p, D a) { _mm_storeh_pd(p, _mm256_extractf128_pd(a, 1)); }

    // AVX2 has no conversion of doubles to 64-bit integers; a bias does it. The integers from
    // 2^52 to 2^53 are doubles whose bits run on one by one, so for |x| <= 2^51 the bits of
    // BIAS + x, BIAS = 1.5 2^52, are those of BIAS plus x. A low column starts from BIAS (the
    // columns that enter lane 0 too) and its partial sums stay within 2^51 of it.
    static constexpr double COLUMN_START = 0x1.8p52;
    static constexpr double COLUMN_RANGE = 0x1p51;
    static __m256i integers(D biased) {
        return _mm256_sub_epi64(_mm256_castpd_si256(biased),
                                _mm256_castpd_si256(_mm256_set1_pd(COLUMN_START)));
    }
    template <bool SUBTRACT>
    static void add_columns(int64_t* s, D low, D high, double bias) {
        const D h =
            _mm256_fmadd_pd(high, _mm256_set1_pd(0x1p-48), _mm256_set1_pd(COLUMN_START - bias));
        const D up = shift_in(_mm256_set1_pd(COLUMN_START), h);
        const __m256i column = _mm256_add_epi64(integers(low), integers(up));
        const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
        const auto top = _mm256_extract_epi64(integers(h), 3);
        if constexpr (SUBTRACT) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(s), _mm256_sub_epi64(before, column));
            s[LANES] -= top;
        } else {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(s), _mm256_add_epi64(before, column));
            s[LANES] += top;
        }
    }
};

}  // namespace
}  // namespace fast

#include "engine/series/double_pass.h"

namespace fast {

team::Job avx2_series(size_t limbs) {
    return doubles::double_series(limbs, PassWidth<Avx2, AVX2_PASS_VECTORS>::WIDTH);
}

void avx2_lane_steps(double* r, const double* u, const DoubleDivisor* d, const bool* to_floor,
                     double* q) {
    lane_steps<Avx2>(r, u, d, to_floor, q);
}

}  // namespace fast

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
