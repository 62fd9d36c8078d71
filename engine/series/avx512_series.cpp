// The double-precision pass of the series on AVX-512 (F and DQ): eight doubles to a vector.
// Everything after the target pragma is built for those instructions and runs only where
// the processor check (kernel_choice.h) found them.
#include "engine/series/avx512_series.h"

#ifdef RUVA_DOUBLE_PASSES

// g++ 12 warns of the undefined vector that its own AVX-512 intrinsics start from (_mm512_
// undefined_epi32, initialised from itself), wherever they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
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
#pragma clang attribute push(__attribute__((target("avx512f,avx512dq"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512dq")
#endif

namespace fast {

namespace {

struct Avx512 {
    static constexpr int LANES = 8;
    using D = __m512d;

    static D set1(double a) { return _mm512_set1_pd(a); }
    static D load(const double* p) { return _mm512_loadu_pd(p); }
    static void store(double* p, D a) { _mm512_storeu_pd(p, a); }
    static D add(D a, D b) { return _mm512_add_pd(a, b); }
    static D sub(D a, D b) { return _mm512_sub_pd(a, b); }
    static D mul(D a, D b) { return _mm512_mul_pd(a, b); }
    static D div(D a, D b) { return _mm512_div_pd(a, b); }
    static D fma(D a, D b, D c) { return _mm512_fmadd_pd(a, b, c); }
    static D fms(D a, D b, D c) { return _mm512_fmsub_pd(a, b, c); }
    static D fnma(D a, D b, D c) { return _mm512_fnmadd_pd(a, b, c); }
    static void to_floor(D& q, D& rest, D d, int64_t lane) {
        if (lane < 0 || lane >= LANES) return;
        const __mmask8 below = _mm512_mask_cmp_pd_mask(static_cast<__mmask8>(1u << lane), rest,
                                                       _mm512_setzero_pd(), _CMP_LT_OQ);
        rest = _mm512_mask_add_pd(rest, below, rest, d);
        q = _mm512_mask_sub_pd(q, below, q, _mm512_set1_pd(1.0));
    }
    static D shift_in(D below, D a) {
        return _mm512_castsi512_pd(
            _mm512_alignr_epi64(_mm512_castpd_si512(a), _mm512_castpd_si512(below), 7));
    }
    static D hold(D now, D kept, int lanes) {
        return _mm512_mask_mov_pd(now, static_cast<__mmask8>((1u << lanes) - 1), kept);
    }
    static void store_last(double* p, D a) { _mm_storeh_pd(p, _mm512_extractf64x2_pd(a, 3)); }

    // The columns are converted as they are: their low parts add up to less than 2^53 in size,
    // integers that vcvtpd2qq gives exactly.
    static constexpr double COLUMN_START = 0;
    static constexpr double COLUMN_RANGE = 0x1p53;
    template <bool SUBTRACT>
    static void add_columns(int64_t* s, D low, D high, double bias) {
        const __m512i h = _mm512_cvtpd_epi64(
            _mm512_fmadd_pd(high, _mm512_set1_pd(0x1p-48), _mm512_set1_pd(-bias)));
        const __m512i column = _mm512_add_epi64(_mm512_cvtpd_epi64(low),
                                                _mm512_alignr_epi64(h, _mm512_setzero_si512(), 7));
        const __m512i before = _mm512_loadu_si512(s);
        const auto top = _mm_extract_epi64(_mm512_extracti64x2_epi64(h, 3), 1);
        if constexpr (SUBTRACT) {
            _mm512_storeu_si512(s, _mm512_sub_epi64(before, column));
            s[LANES] -= top;
        } else {
            _mm512_storeu_si512(s, _mm512_add_epi64(before, column));
            s[LANES] += top;
        }
    }
};

}  // namespace
}  // namespace fast

#include "engine/series/double_pass.h"

namespace fast {

team::Job avx512_series(size_t limbs) {
    return doubles::double_series(limbs, PassWidth<Avx512, AVX512_PASS_VECTORS>::WIDTH);
}

void avx512_lane_steps(double* r, const double* u, const DoubleDivisor* d, const bool* to_floor,
                       double* q) {
    lane_steps<Avx512>(r, u, d, to_floor, q);
}

}  // namespace fast

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
