// The program's costs beside GMP doing the same work, measured in the same run: the scale
// against GMP's power of ten, the series (CALCPI) against the same passes over GMP's mpn layer,
// the conversion (CONVERTPI) against mpn_get_str, the digit text (DUMPPI into a file), and the
// primitives at the largest size. The series and the conversion also run at several thread
// counts at the largest size.
//
// A row is timed only once its result is found right: the scale equal to GMP's power, the
// program's sum at one thread equal to the peer's to the last bit, at more threads equal to its
// one-thread sum, and its conversion and digit text equal to mpn_get_str's digits. A row found
// wrong is reported as an error, with what was found, and never timed, and the benchmark fails.
// RUVA_BENCH_PEER_FAULT (any value) gives the peer's series a wrong multiplier, which shows that
// refusal.
//
// Google Benchmark's flags choose, repeat and write out the rows; bench/summary.py makes the
// table and the CSV from the JSON of --benchmark_out.
#include <benchmark/benchmark.h>
#include <gmpxx.h>
#include <sched.h>
#include <unistd.h>

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "bench_platform.h"
#include "core/run_options.h"
#include "core/runvars.h"
#include "engine/calcpi.h"
#include "engine/conversion/by_halves.h"
#include "engine/conversion/division_sweeps.h"
#include "engine/limbs/arrays.h"
#include "engine/limbs/multiply.h"
#include "engine/limbs/powers.h"
#include "engine/reference/googol.h"
#include "engine/series/kernel_choice.h"
#include "engine/series/scale.h"
#include "engine/working_memory.h"
#include "gmp_peer.h"
#include "output/convert.h"
#include "output/dumppi.h"
#include "shell/start.h"

namespace bench {
namespace {

constexpr int64_t DECIMALS[] = {10000, 50000, 100000, 157822};
constexpr int64_t LARGEST = 157822;

BenchPlatform* dos = nullptr;
const bool peer_fault = std::getenv("RUVA_BENCH_PEER_FAULT") != nullptr;
const std::string digits_file = "/tmp/ruva-bench-" + std::to_string(getpid()) + ".txt";

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One size at one thread, computed once: the program's sum, its limbs, their decimal text by
// mpn_get_str, and what the peer's sum was found to be.
struct SizeData {
    uint32_t decimals = 0;
    uint16_t words = 0;  // GOOGOLLEN
    std::vector<uint32_t> sum;
    gmp_peer::Limbs sum_limbs;
    std::string decimal_text;
    std::string peer_disagrees;  // empty when the peer's sum is equal
};

std::vector<uint32_t> calcpi_sum() {
    const SumBuffer buffer = CALCPI();
    std::vector<uint32_t> sum(buffer.words, buffer.words + GOOGOLLEN);
    dos->free_memory(buffer.segment);
    return sum;
}

// The run variables as the real program has them when it reaches the stage.
void set_run_variables(const SizeData& s) {
    DIGITS = s.decimals;
    GOOGOLLEN = s.words;
}

const SizeData& size_data(int64_t decimals) {
    static std::map<int64_t, SizeData> sizes;
    SizeData& s = sizes[decimals];
    if (s.decimals != 0) return s;
    s.decimals = static_cast<uint32_t>(decimals);
    DIGITS = s.decimals;
    dos->set_threads(1);
    s.sum = calcpi_sum();
    s.words = GOOGOLLEN;
    s.sum_limbs = gmp_peer::limbs_of(s.sum.data(), s.words);
    s.decimal_text = gmp_peer::decimal_text(s.sum_limbs);
    const auto limbs = static_cast<mp_size_t>(s.sum_limbs.size());
    if (gmp_peer::series_sum(s.decimals, limbs, peer_fault) != s.sum_limbs)
        s.peer_disagrees = "the GMP peer's sum differs from the program's";
    return s;
}

// The row's size, its data, and its thread count set on the platform.
const SizeData& prepare(benchmark::State& state) {
    const SizeData& s = size_data(state.range(0));
    dos->set_threads(static_cast<unsigned>(state.range(1)));
    set_run_variables(s);
    return s;
}

// Set once a row is refused; the benchmark then ends with a failure.
bool any_refused = false;

// Whether the row may be timed: what check() finds wrong, looked for once a row (by its check,
// size and threads), is reported as the row's error instead of a time.
bool checked(benchmark::State& state, const char* name, const std::function<std::string()>& check) {
    static std::map<std::tuple<std::string, int64_t, int64_t>, std::string> found;
    const auto key = std::make_tuple(name, state.range(0), state.range(1));
    auto it = found.find(key);
    if (it == found.end()) it = found.emplace(key, check()).first;
    if (it->second.empty()) return true;
    any_refused = true;
    state.SkipWithError(it->second.c_str());
    return false;
}

std::string text_of_chunks(const Chunks& c) {
    std::string text = std::to_string(c.chunks[c.top]);
    char nine[16];
    for (uint32_t i = c.top + 1u; i < c.count; ++i) {
        std::snprintf(nine, sizeof nine, "%09u", c.chunks[i]);
        text += nine;
    }
    return text;
}

// The digits the file holds, in order: the 3 and the decimals, with the layout left out.
std::string digits_in_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string digits;
    for (char c; in.get(c);) {
        if (c >= '0' && c <= '9') digits.push_back(c);
    }
    return digits;
}

// --- the scale -------------------------------------------------------------------------------

// 10^(decimals+1) as the series builds it, timed once it is found equal to GMP's.
void scale_ruva(benchmark::State& state) {
    DIGITS = static_cast<uint32_t>(state.range(0));
    CALCGOOGOLLEN();
    const size_t limbs = fast::limbs_for(GOOGOLLEN);
    uint64_t* s = fast::working_memory.scale;
    if (!checked(state, "scale", [&] {
            fast::build_scale(s, limbs);
            mpz_class want;
            gmp_peer::ten_power(want.get_mpz_t(), DIGITS + 1);
            mpz_class got;
            mpz_import(got.get_mpz_t(), limbs, -1, sizeof(uint64_t), 0, 0, s);
            return got == want ? "" : "the scale differs from GMP's power of ten";
        }))
        return;
    for (auto _ : state) {
        fast::build_scale(s, limbs);
        benchmark::ClobberMemory();
    }
}

void scale_gmp(benchmark::State& state) {
    const auto e = static_cast<uint32_t>(state.range(0) + 1);
    mpz_class r;
    for (auto _ : state) {
        gmp_peer::ten_power(r.get_mpz_t(), e);
        benchmark::ClobberMemory();
    }
}

// --- the series ------------------------------------------------------------------------------

// CALCPI with the kernel of the series that the program takes by default (series/CALCPI: the
// vector one where the processor has it) or with the scalar one (series/CALCPI/scalar).
void series_with(benchmark::State& state, Kernel kernel, const char* check) {
    const SizeData& s = prepare(state);
    run_options.kernel = kernel;
    if (checked(state, check, [&] {
            return calcpi_sum() == s.sum ? ""
                                         : "CALCPI's sum here differs from its sum at one thread";
        })) {
        for (auto _ : state) {
            DIGITS = s.decimals;
            const SumBuffer sum = CALCPI();
            benchmark::DoNotOptimize(sum.words);
            benchmark::ClobberMemory();
            dos->free_memory(sum.segment);
        }
    }
    run_options.kernel = Kernel::AUTOMATIC;
}

void series_ruva(benchmark::State& state) { series_with(state, Kernel::AUTOMATIC, "series"); }
template <Kernel KERNEL>
void series_kernel(benchmark::State& state) {
    series_with(state, KERNEL, "series, one kernel");
}

void series_gmp(benchmark::State& state) {
    const SizeData& s = prepare(state);
    if (!checked(state, "peer", [&] { return s.peer_disagrees; })) return;
    const auto limbs = static_cast<mp_size_t>(s.sum_limbs.size());
    for (auto _ : state) {
        gmp_peer::Limbs sum = gmp_peer::series_sum(s.decimals, limbs, peer_fault);
        benchmark::DoNotOptimize(sum.data());
        benchmark::ClobberMemory();
    }
}

// --- the conversion and the digit text -----------------------------------------------------

// CONVERTPI of a fresh copy of the sum, which it divides down to zero; its chunk buffer is given
// back, which the program itself keeps until its end.
Chunks convert_once(const SizeData& s, std::vector<uint32_t>& work) {
    std::copy(s.sum.begin(), s.sum.end(), work.begin());
    const Chunks c = CONVERTPI({0, work.data()});
    dos->free_memory(dos->last_allocated());
    return c;
}

// Only the conversion is timed, not the copy before it.
void convert_ruva(benchmark::State& state) {
    const SizeData& s = prepare(state);
    std::vector<uint32_t> work(s.sum);
    if (!checked(state, "convert", [&] {
            return text_of_chunks(convert_once(s, work)) == s.decimal_text
                       ? ""
                       : "CONVERTPI's chunks differ from mpn_get_str's digits";
        }))
        return;
    for (auto _ : state) {
        std::copy(s.sum.begin(), s.sum.end(), work.begin());
        const Clock::time_point start = Clock::now();
        const Chunks c = CONVERTPI({0, work.data()});
        benchmark::DoNotOptimize(c.chunks);
        benchmark::ClobberMemory();
        state.SetIterationTime(seconds_since(start));
        dos->free_memory(dos->last_allocated());
    }
}

// The two conversions that CHOPGOOGOL chooses from, each on its own: the division sweeps and the
// conversion by halves, on the sum with the used length that CONVERTPI passes.
uint16_t sweeps_chop(uint16_t count, uint16_t n, GOOGOL value, uint32_t* chunks) {
    return fast_chop(count, n, value, chunks);
}

template <uint16_t (*CHOP)(uint16_t, uint16_t, GOOGOL, uint32_t*)>
void convert_way(benchmark::State& state) {
    const SizeData& s = prepare(state);
    std::vector<uint32_t> work(s.sum);
    const auto count = static_cast<uint16_t>((s.decimals + 8) / 9 + 1);
    std::vector<uint32_t> chunks(count);
    const auto once = [&] {
        std::copy(s.sum.begin(), s.sum.end(), work.begin());
        return Chunks{chunks.data(), CHOP(count, s.words, work.data(), chunks.data()), count};
    };
    if (!checked(state, __PRETTY_FUNCTION__, [&] {
            return text_of_chunks(once()) == s.decimal_text
                       ? ""
                       : "the conversion's chunks differ from mpn_get_str's digits";
        }))
        return;
    for (auto _ : state) {
        std::copy(s.sum.begin(), s.sum.end(), work.begin());
        const Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(CHOP(count, s.words, work.data(), chunks.data()));
        benchmark::ClobberMemory();
        state.SetIterationTime(seconds_since(start));
    }
}

void convert_gmp(benchmark::State& state) {
    const SizeData& s = prepare(state);
    const mp_size_t used = gmp_peer::used_limbs(s.sum_limbs);
    gmp_peer::Limbs work(s.sum_limbs);
    std::vector<unsigned char> digits(s.decimal_text.size() + 64);
    for (auto _ : state) {
        std::copy(s.sum_limbs.begin(), s.sum_limbs.end(), work.begin());
        const Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(gmp_peer::get_str(work.data(), used, digits.data()));
        benchmark::ClobberMemory();
        state.SetIterationTime(seconds_since(start));
    }
}

// The times of one DUMPPI: the whole of it, and its digit text alone, from the message that
// closes the conversion to the end.
struct DumpTimes {
    double whole;
    double text;
};

// One DUMPPI of a copy of the sum into a freshly created digits file, as the real program
// starts it.
DumpTimes dump_once(const SizeData& s, std::vector<uint32_t>& work) {
    std::copy(s.sum.begin(), s.sum.end(), work.begin());
    if (!dos->create_file(digits_file.c_str(), HANDLE)) {
        std::fprintf(stderr, "cannot create %s\n", digits_file.c_str());
        std::exit(1);
    }
    DECPTR = 0;
    COLPTR = 0;
    const Clock::time_point start = Clock::now();
    DUMPPI({0, work.data()});
    const Clock::time_point end = Clock::now();
    dos->free_memory(dos->last_allocated());
    return {std::chrono::duration<double>(end - start).count(),
            std::chrono::duration<double>(end - dos->last_message_at()).count()};
}

// The row's time is the whole DUMPPI; its counter text_ms the digit text alone.
void dumppi_ruva(benchmark::State& state) {
    const SizeData& s = prepare(state);
    std::vector<uint32_t> work(s.sum.size());
    if (!checked(state, "dumppi", [&] {
            dump_once(s, work);
            dos->close_file();
            return digits_in_file(digits_file) == s.decimal_text
                       ? ""
                       : "the digits DUMPPI wrote differ from mpn_get_str's";
        }))
        return;
    double text = 0;
    for (auto _ : state) {
        const DumpTimes t = dump_once(s, work);
        state.SetIterationTime(t.whole);
        text += t.text;
    }
    dos->close_file();
    state.counters["text_ms"] = benchmark::Counter(text * 1e3, benchmark::Counter::kAvgIterations);
}

// --- the primitives over one whole GOOGOL of the largest size --------------------------------

constexpr uint16_t G = 16384;
constexpr mp_size_t LIMBS = G / 2;

template <typename Word>
std::vector<Word> random_words(size_t n, uint32_t seed) {
    std::mt19937_64 gen(seed);
    std::vector<Word> v(n);
    for (Word& w : v) w = static_cast<Word>(gen());
    return v;
}

// Each call starts from a value of random-looking words: the quotient of one, with a top word
// set again, is another.
void div_ruva(benchmark::State& state) {
    GOOGOLLEN = G;
    const auto divisor = static_cast<uint32_t>(state.range(0));
    std::vector<uint32_t> v = random_words<uint32_t>(G, 1);
    for (auto _ : state) {
        v[0] = 0x9E3779B9u;
        benchmark::DoNotOptimize(DIVGOOGOL(v.data(), G, divisor));
        benchmark::ClobberMemory();
    }
}

void div_gmp(benchmark::State& state) {
    const auto divisor = static_cast<mp_limb_t>(state.range(0));
    std::vector<mp_limb_t> v = random_words<mp_limb_t>(LIMBS, 1);
    for (auto _ : state) {
        v[LIMBS - 1] = 0x9E3779B97F4A7C15u;
        benchmark::DoNotOptimize(mpn_divrem_1(v.data(), 0, v.data(), LIMBS, divisor));
        benchmark::ClobberMemory();
    }
}

// The top word is cleared before each call so that the product fits the G words.
void mul_ruva(benchmark::State& state) {
    GOOGOLLEN = G;
    const auto multiplier = static_cast<uint32_t>(state.range(0));
    std::vector<uint32_t> v = random_words<uint32_t>(G, 2);
    for (auto _ : state) {
        v[0] = 0;
        benchmark::DoNotOptimize(MULGOOGOL(v.data(), G, multiplier));
        benchmark::ClobberMemory();
    }
}

void mul_gmp(benchmark::State& state) {
    const auto multiplier = static_cast<mp_limb_t>(state.range(0));
    std::vector<mp_limb_t> v = random_words<mp_limb_t>(LIMBS, 2);
    for (auto _ : state) {
        benchmark::DoNotOptimize(mpn_mul_1(v.data(), v.data(), LIMBS, multiplier));
        benchmark::ClobberMemory();
    }
}

// Both top words are kept clear so that the sum fits the G words.
void add_ruva(benchmark::State& state) {
    GOOGOLLEN = G;
    std::vector<uint32_t> target = random_words<uint32_t>(G, 3);
    std::vector<uint32_t> source = random_words<uint32_t>(G, 4);
    source[0] = 0;
    for (auto _ : state) {
        target[0] = 0;
        ADDGOOGOL(target.data(), source.data(), G);
        benchmark::ClobberMemory();
    }
}

void add_gmp(benchmark::State& state) {
    std::vector<mp_limb_t> target = random_words<mp_limb_t>(LIMBS, 3);
    std::vector<mp_limb_t> source = random_words<mp_limb_t>(LIMBS, 4);
    for (auto _ : state) {
        benchmark::DoNotOptimize(mpn_add_n(target.data(), target.data(), source.data(), LIMBS));
        benchmark::ClobberMemory();
    }
}

// --- set-up ------------------------------------------------------------------------------------

// The processors the process may run on: the "all threads" rows.
unsigned processors() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::clamp<unsigned>(CPU_COUNT(&set), 1, platform::MAX_THREADS);
}

// Every size at one thread; with `threaded`, the largest also at 2, 4, 8 and all threads.
void register_sized(const char* name, void (*function)(benchmark::State&), bool manual_time,
                    bool threaded) {
    benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(name, function);
    b->ArgNames({"decimals", "threads"})->Unit(benchmark::kMillisecond);
    manual_time ? b->UseManualTime() : b->UseRealTime();
    for (int64_t d : DECIMALS) b->Args({d, 1});
    if (!threaded) return;
    std::vector<int64_t> threads = {2, 4, 8};
    const int64_t all = processors();
    if (all > 1 && std::find(threads.begin(), threads.end(), all) == threads.end())
        threads.push_back(all);
    for (int64_t t : threads) b->Args({LARGEST, t});
}

void register_primitive(const char* name, void (*function)(benchmark::State&), const char* operand,
                        std::vector<int64_t> values) {
    benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(name, function);
    b->ArgName(operand)->UseRealTime();
    for (int64_t v : values) b->Arg(v);
}

void register_rows() {
    register_sized("scale/build_scale", scale_ruva, false, false);
    register_sized("scale/mpz_ui_pow_ui", scale_gmp, false, false);
    register_sized("series/CALCPI", series_ruva, false, true);
    // Every kernel this processor runs, each on its own.
    const fast::ProcessorFeatures features = fast::processor_features();
    register_sized("series/CALCPI/scalar", series_kernel<Kernel::SCALAR>, false, true);
    if (fast::runs(features, fast::SeriesKernel::AVX2))
        register_sized("series/CALCPI/avx2", series_kernel<Kernel::AVX2>, false, true);
    if (fast::runs(features, fast::SeriesKernel::AVX512))
        register_sized("series/CALCPI/avx512", series_kernel<Kernel::AVX512>, false, true);
    register_sized("series/gmp_mpn", series_gmp, false, false);
    register_sized("convert/CONVERTPI", convert_ruva, true, true);
    register_sized("convert/fast_chop", convert_way<sweeps_chop>, true, true);
    register_sized("convert/radix_chop", convert_way<radix_chop>, true, true);
    register_sized("convert/mpn_get_str", convert_gmp, true, false);
    register_sized("text/DUMPPI", dumppi_ruva, true, false);

    // x^4 of the first series, the conversion's divisor, (4k+1)(4k+3) at k = 16383; the largest
    // m of the series.
    const std::vector<int64_t> divisors = {104976, 1000000000, 4294705155};
    register_primitive("DIVGOOGOL", div_ruva, "divisor", divisors);
    register_primitive("mpn_divrem_1", div_gmp, "divisor", divisors);
    register_primitive("MULGOOGOL", mul_ruva, "multiplier", {3790197602});
    register_primitive("mpn_mul_1", mul_gmp, "multiplier", {3790197602});
    register_primitive("ADDGOOGOL", add_ruva, "words", {G});
    register_primitive("mpn_add_n", add_gmp, "words", {G});
}

// The rate of the time-stamp counter against the steady clock, over a tenth of a second; 0
// where there is none.
double tsc_ghz() {
#if defined(__x86_64__)
    const Clock::time_point start = Clock::now();
    const uint64_t t0 = __rdtsc();
    while (seconds_since(start) < 0.1) {
    }
    return static_cast<double>(__rdtsc() - t0) / (seconds_since(start) * 1e9);
#else
    return 0;
#endif
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
    using namespace bench;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    // The run's options from the environment, as the program reads them.
    Complaints complaints;
    run_options =
        read_run_options(std::getenv("RUVA_KERNEL"), std::getenv("RUVA_THREADS"), complaints);
    std::fwrite(complaints.text().data(), 1, complaints.text().size(), stderr);
    BenchPlatform platform;
    platform::install(platform);
    dos = &platform;
    reset_run_variables();
    // The pool as the program has it once started: its own block shrunk, the rest free.
    PSP = platform.psp_segment();
    SHRINKMEM();
    register_rows();
    DIGITS = LARGEST;
    constexpr const char* KERNEL_NAMES[] = {"scalar", "avx2", "avx512"};
    benchmark::AddCustomContext("series_kernel",
                                KERNEL_NAMES[static_cast<int>(fast::series_kernel())]);
    benchmark::AddCustomContext("tsc_ghz", std::to_string(tsc_ghz()));
    benchmark::AddCustomContext("processors", std::to_string(processors()));
    benchmark::AddCustomContext("primitive_words", std::to_string(G));
    if (peer_fault) benchmark::AddCustomContext("peer_fault", "RUVA_BENCH_PEER_FAULT");

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    platform.close_file();
    std::remove(digits_file.c_str());
    if (any_refused) std::fprintf(stderr, "some rows were refused: their results are wrong\n");
    return any_refused ? 1 : 0;
}
