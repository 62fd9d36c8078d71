// The conversion by halves against GMP's base-10^9 digits, with the values at the edges of its
// pieces, on one thread and on several, and with workers or their memory refused.
#include "engine/conversion/by_halves.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "core/runvars.h"
#include "engine/googol_limbs.h"
#include "engine/reference/chop.h"
#include "support/oracle.h"
#include "support/simulated_platform.h"

namespace {

using oracle::limbs_of;
using oracle::ten_to;
using oracle::to_limbs;

// The chunks of a value by the conversion by halves, counted from the least significant.
std::vector<uint32_t> by_halves(const mpz_class& v) {
    const size_t n = limbs_of(v);
    const std::vector<uint64_t> limbs = to_limbs(v, n);
    const fast::Digits d = fast::convert_by_halves(limbs.data(), n);
    return {d.chunks, d.chunks + d.count};
}

// Values made of whole chunks at the edges of the pieces: 10^(9k) - 1, 10^(9k), 10^(9k) + 1
// for k at a leaf's edge and far above, every limb all ones, zero, and random; on one thread,
// and on two, five and nine, where the largest products are shared in grids of two and three.
TEST(ConvertByHalves, GivesEveryChunkOfGmpsBase1e9Digits) {
    std::mt19937_64 rng(14);
    std::vector<mpz_class> values = {0, 1, ten_to(9) - 1, ten_to(9)};
    for (unsigned long k : {63ul, 64ul, 127ul, 128ul, 129ul, 1000ul, 4480ul, 8960ul, 17536ul}) {
        values.push_back(ten_to(9 * k) - 1);
        values.push_back(ten_to(9 * k));
        values.push_back(ten_to(9 * k) + 1);
    }
    for (size_t n : {1, 2, 64, 65, 500, 4096, 8192}) {
        values.push_back((mpz_class(1) << (64 * n)) - 1);
        std::vector<uint64_t> limbs(n);
        for (uint64_t& l : limbs) l = rng();
        values.push_back(oracle::from_limbs(limbs.data(), n));
    }
    for (const unsigned threads : {1u, 2u, 5u, 9u}) {
        const sim::Installed host(threads);
        for (const mpz_class& v : values) {
            if (limbs_of(v) > fast::MAX_LIMBS) continue;
            SCOPED_TRACE(::testing::Message() << threads << " threads, value of "
                                              << mpz_sizeinbase(v.get_mpz_t(), 2) << " bits");
            const std::vector<uint32_t> chunks = by_halves(v);
            std::string text;
            char nine[16];
            for (size_t i = chunks.size(); i-- > 0;) {
                ASSERT_LT(chunks[i], 1000000000u);
                std::snprintf(nine, sizeof nine, "%09u", chunks[i]);
                text += nine;
            }
            const std::string want = v.get_str();
            ASSERT_GE(text.size(), want.size());
            ASSERT_EQ(text.substr(text.size() - want.size()), want);
            ASSERT_EQ(text.find_first_not_of('0'),
                      v == 0 ? std::string::npos : text.size() - want.size());
        }
    }
}

// A worker that cannot be started, or whose memory is refused, leaves the same chunks: each
// refusal in turn, alone and with every later one, on four threads; no worker memory is kept.
TEST(ConvertByHalves, RefusedWorkersAndWorkerMemoryLeaveTheSameChunks) {
    std::mt19937_64 rng(15);
    std::vector<uint64_t> limbs(fast::MAX_LIMBS);
    for (uint64_t& l : limbs) l = rng();
    const mpz_class v = oracle::from_limbs(limbs.data(), limbs.size());
    std::vector<uint32_t> alone;
    {
        const sim::Installed host(1);
        alone = by_halves(v);
    }
    for (const bool memory : {false, true}) {
        for (const bool from_then : {false, true}) {
            for (uint32_t at = 0; at < 3; ++at) {
                SCOPED_TRACE(::testing::Message() << (memory ? "memory " : "start ") << at
                                                  << (from_then ? " and every later one" : ""));
                sim::Installed host(4);
                sim::Fault& fault =
                    memory ? host.platform.worker_memory_fault : host.platform.worker_start_fault;
                fault = {at, from_then};
                EXPECT_EQ(by_halves(v), alone);
                EXPECT_GE(fault.hits, 1u);  // the refusal was met
                EXPECT_EQ(host.platform.worker_memory_held, 0);
            }
        }
    }
}

}  // namespace
