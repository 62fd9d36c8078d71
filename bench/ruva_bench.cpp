// The program's costs beside GMP doing the same work, measured in the same run: the series
// (CALCPI) against the same passes over GMP's mpn layer, the conversion (CONVERTPI) against
// mpn_get_str, the digit text (DUMPPI into a file), and the primitives at the largest size.
// A peer is timed only once its result is found equal to the program's.
#include <benchmark/benchmark.h>
#include <unistd.h>

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench_platform.h"
#include "core/runvars.h"
#include "engine/calcpi.h"
#include "engine/googol.h"
#include "gmp_peer.h"
#include "output/convert.h"
#include "output/dumppi.h"
#include "rows.h"
#include "shell/start.h"
#include "summary.h"

namespace bench {
namespace {

struct Options {
    std::vector<uint32_t> decimals = {10000, 50000, 100000, 157822};
    std::string csv;
    std::string digits_file;
    bool peer_fault = false;
};

Options options;
BenchPlatform* dos = nullptr;

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

uint64_t tsc() {
#if defined(__x86_64__)
    return __rdtsc();
#else
    return 0;
#endif
}

constexpr bool HAS_TSC =
#if defined(__x86_64__)
    true;
#else
    false;
#endif

// What every row of one size needs, computed once, before anything of that size is timed: the
// program's sum, the sum's decimal text from mpn_get_str, and whether the peer's sum, the chunks
// of CONVERTPI and the digits that DUMPPI writes agree with them. A row whose check failed is
// not timed.
struct SizeData {
    uint32_t decimals = 0;
    uint16_t words = 0;  // GOOGOLLEN
    std::vector<uint32_t> sum;
    gmp_peer::Limbs sum_limbs;  // the program's sum as limbs
    std::string decimal_text;   // of the program's sum, by mpn_get_str
    // Empty when the check passed, else what was found.
    std::string peer_disagrees;
    std::string convert_disagrees;
    std::string dumppi_disagrees;
};

std::string describe_difference(const gmp_peer::Limbs& ours, const gmp_peer::Limbs& peer) {
    if (ours.size() != peer.size()) return "the peer's sum has another width";
    for (size_t i = ours.size(); i-- > 0;) {
        if (ours[i] != peer[i]) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "the peer's sum differs from the program's (first at limb %zu of %zu)", i,
                          ours.size());
            return text;
        }
    }
    return "";
}

// The run variables as the real program has them when it reaches the stage.
void set_run_variables(const SizeData& s) {
    DIGITS = s.decimals;
    GOOGOLLEN = s.words;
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

// The times of one DUMPPI: the whole of it, and its digit text alone, from the message that
// closes the conversion to the end.
struct DumpTimes {
    double whole;
    double text;
};

// One DUMPPI into a freshly created digits file, as the real program starts it.
DumpTimes dump_once(const SizeData& s, std::vector<uint32_t>& work) {
    std::copy(s.sum.begin(), s.sum.end(), work.begin());
    platform::Handle handle;
    if (!dos->create_file(options.digits_file.c_str(), handle)) {
        std::fprintf(stderr, "cannot create %s\n", options.digits_file.c_str());
        std::exit(1);
    }
    HANDLE = handle;
    DECPTR = 0;
    COLPTR = 0;
    const Clock::time_point start = Clock::now();
    DUMPPI({0, work.data()});
    const Clock::time_point end = Clock::now();
    dos->free_memory(dos->last_allocated());
    return {std::chrono::duration<double>(end - start).count(),
            std::chrono::duration<double>(end - dos->last_message_at()).count()};
}

SizeData& size_data(uint32_t decimals) {
    static std::map<uint32_t, SizeData> sizes;
    SizeData& s = sizes[decimals];
    if (s.decimals == decimals) return s;
    DIGITS = decimals;
    const SumBuffer buffer = CALCPI();
    s.decimals = decimals;
    s.words = GOOGOLLEN;
    s.sum.assign(buffer.words, buffer.words + GOOGOLLEN);
    dos->free_memory(buffer.segment);
    s.sum_limbs = gmp_peer::limbs_of(s.sum.data(), s.words);
    s.decimal_text = gmp_peer::decimal_text(s.sum_limbs);

    const gmp_peer::Limbs peer = gmp_peer::series_sum(
        decimals, static_cast<mp_size_t>(s.sum_limbs.size()), options.peer_fault);
    s.peer_disagrees = describe_difference(s.sum_limbs, peer);

    set_run_variables(s);
    std::vector<uint32_t> work(s.sum);
    const Chunks chunks = CONVERTPI({0, work.data()});
    if (text_of_chunks(chunks) != s.decimal_text) {
        s.convert_disagrees = "CONVERTPI's chunks differ from mpn_get_str's digits";
    }
    dos->free_memory(dos->last_allocated());

    dump_once(s, work);
    dos->close_file();
    if (digits_in_file(options.digits_file) != s.decimal_text) {
        s.dumppi_disagrees = "the digits DUMPPI wrote differ from mpn_get_str's";
    }
    return s;
}

// --- the series --------------------------------------------------------------------------

// The size of a row, its data, and whether the row may be timed: a row whose check failed is
// reported as an error and not timed.
const SizeData* checked(benchmark::State& state, std::string SizeData::*check) {
    state.SetComplexityN(state.range(0));
    const SizeData& s = size_data(static_cast<uint32_t>(state.range(0)));
    if (check != nullptr && !(s.*check).empty()) {
        state.SkipWithError((s.*check).c_str());
        return nullptr;
    }
    return &s;
}

void series_ruva(benchmark::State& state) {
    const SizeData* s = checked(state, nullptr);
    for (auto _ : state) {
        DIGITS = s->decimals;
        const SumBuffer sum = CALCPI();
        benchmark::DoNotOptimize(sum.words);
        benchmark::ClobberMemory();
        dos->free_memory(sum.segment);
    }
}

void series_gmp(benchmark::State& state) {
    const SizeData* s = checked(state, &SizeData::peer_disagrees);
    if (s == nullptr) return;
    const auto limbs = static_cast<mp_size_t>(s->sum_limbs.size());
    for (auto _ : state) {
        gmp_peer::Limbs sum = gmp_peer::series_sum(s->decimals, limbs, options.peer_fault);
        benchmark::DoNotOptimize(sum.data());
        benchmark::ClobberMemory();
    }
}

// --- the conversion and the digit text -------------------------------------------------------

// Each iteration converts a fresh copy of the sum, since the conversion divides it down to zero;
// only the conversion is timed.
void convert_ruva(benchmark::State& state) {
    const SizeData* s = checked(state, &SizeData::convert_disagrees);
    if (s == nullptr) return;
    set_run_variables(*s);
    std::vector<uint32_t> work(s->sum);
    for (auto _ : state) {
        std::copy(s->sum.begin(), s->sum.end(), work.begin());
        const Clock::time_point start = Clock::now();
        const Chunks c = CONVERTPI({0, work.data()});
        benchmark::DoNotOptimize(c.chunks);
        benchmark::ClobberMemory();
        state.SetIterationTime(seconds_since(start));
        dos->free_memory(dos->last_allocated());
    }
}

void convert_gmp(benchmark::State& state) {
    const SizeData* s = checked(state, nullptr);
    const mp_size_t used = gmp_peer::used_limbs(s->sum_limbs);
    gmp_peer::Limbs work(s->sum_limbs);
    std::vector<unsigned char> digits(s->decimal_text.size() + 64);
    for (auto _ : state) {
        std::copy(s->sum_limbs.begin(), s->sum_limbs.end(), work.begin());
        const Clock::time_point start = Clock::now();
        const size_t n = gmp_peer::get_str(work.data(), used, digits.data());
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
        state.SetIterationTime(seconds_since(start));
    }
}

// DUMPPI converts and writes; each iteration starts a new digits file from a copy of the sum. The
// row's time is the whole DUMPPI; its counter the digit text alone.
void dumppi_ruva(benchmark::State& state) {
    const SizeData* s = checked(state, &SizeData::dumppi_disagrees);
    if (s == nullptr) return;
    set_run_variables(*s);
    std::vector<uint32_t> work(s->sum.size());
    double text = 0;
    for (auto _ : state) {
        const DumpTimes t = dump_once(*s, work);
        state.SetIterationTime(t.whole);
        text += t.text;
    }
    dos->close_file();
    state.counters[TEXT_MS] = benchmark::Counter(text * 1e3, benchmark::Counter::kAvgIterations);
}

// --- the primitives at the largest size --------------------------------------------------------

std::vector<uint32_t> random_words(size_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    std::vector<uint32_t> v(n);
    for (uint32_t& w : v) w = gen();
    return v;
}

std::vector<mp_limb_t> random_limbs(size_t n, uint32_t seed) {
    std::mt19937_64 gen(seed);
    std::vector<mp_limb_t> v(n);
    for (mp_limb_t& w : v) w = gen();
    return v;
}

// Times the body over the benchmark's iterations with the steady clock and the time-stamp
// counter, and reports both per 32-bit word.
template <typename Body>
void per_word(benchmark::State& state, uint32_t words, Body body) {
    const Clock::time_point start = Clock::now();
    const uint64_t tsc_start = tsc();
    for (auto _ : state) body();
    const uint64_t ticks = tsc() - tsc_start;
    const double ns = seconds_since(start) * 1e9;
    state.counters[NS_PER_WORD] =
        benchmark::Counter(ns / words, benchmark::Counter::kAvgIterations);
    if (HAS_TSC) {
        state.counters[TSC_PER_WORD] = benchmark::Counter(static_cast<double>(ticks) / words,
                                                          benchmark::Counter::kAvgIterations);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * words * 4);
}

constexpr uint16_t G = PRIMITIVE_WORDS;
constexpr mp_size_t LIMBS = G / 2;

// Each call starts from a value of G random-looking words: the quotient of one, with a top word
// set again, is another.
void div_ruva(benchmark::State& state) {
    GOOGOLLEN = G;
    const auto divisor = static_cast<uint32_t>(state.range(0));
    std::vector<uint32_t> v = random_words(G, 1);
    per_word(state, G, [&] {
        v[0] = 0x9E3779B9u;
        benchmark::DoNotOptimize(DIVGOOGOL(v.data(), G, divisor));
        benchmark::ClobberMemory();
    });
}

void div_gmp(benchmark::State& state) {
    const auto divisor = static_cast<mp_limb_t>(state.range(0));
    std::vector<mp_limb_t> v = random_limbs(LIMBS, 1);
    per_word(state, G, [&] {
        v[LIMBS - 1] = 0x9E3779B97F4A7C15u;
        benchmark::DoNotOptimize(mpn_divrem_1(v.data(), 0, v.data(), LIMBS, divisor));
        benchmark::ClobberMemory();
    });
}

// The top word is cleared before each call so that the product fits the G words.
void mul_ruva(benchmark::State& state) {
    GOOGOLLEN = G;
    const auto multiplier = static_cast<uint32_t>(state.range(0));
    std::vector<uint32_t> v = random_words(G, 2);
    per_word(state, G, [&] {
        v[0] = 0;
        benchmark::DoNotOptimize(MULGOOGOL(v.data(), G, multiplier));
        benchmark::ClobberMemory();
    });
}

void mul_gmp(benchmark::State& state) {
    const auto multiplier = static_cast<mp_limb_t>(state.range(0));
    std::vector<mp_limb_t> v = random_limbs(LIMBS, 2);
    per_word(state, G, [&] {
        benchmark::DoNotOptimize(mpn_mul_1(v.data(), v.data(), LIMBS, multiplier));
        benchmark::ClobberMemory();
    });
}

// Both top words are kept clear so that the sum fits the G words.
void add_ruva(benchmark::State& state) {
    GOOGOLLEN = G;
    std::vector<uint32_t> target = random_words(G, 3);
    std::vector<uint32_t> source = random_words(G, 4);
    source[0] = 0;
    per_word(state, G, [&] {
        target[0] = 0;
        ADDGOOGOL(target.data(), source.data(), G);
        benchmark::ClobberMemory();
    });
}

void add_gmp(benchmark::State& state) {
    std::vector<mp_limb_t> target = random_limbs(LIMBS, 3);
    std::vector<mp_limb_t> source = random_limbs(LIMBS, 4);
    per_word(state, G, [&] {
        benchmark::DoNotOptimize(mpn_add_n(target.data(), target.data(), source.data(), LIMBS));
        benchmark::ClobberMemory();
    });
}

// --- set-up --------------------------------------------------------------------------------------

// Whether Google Benchmark's filter selects a row of this name, as the library reads it: a
// regular expression searched in the name, a leading '-' negating it.
bool selected(const std::string& name) {
    std::string filter = benchmark::GetBenchmarkFilter();
    if (filter.empty() || filter == "all") return true;
    const bool negative = filter[0] == '-';
    if (negative) filter.erase(0, 1);
    return negative != std::regex_search(name, std::regex(filter));
}

struct SizedRow {
    const char* name;
    void (*function)(benchmark::State&);
    benchmark::BigO big_o;
    bool manual_time;  // the iterations time themselves, leaving out their set-up
    std::string SizeData::*check;
};

const std::array<SizedRow, 5> SIZED_ROWS = {{
    {SERIES_RUVA, series_ruva, benchmark::oNSquared, false, nullptr},
    {SERIES_GMP, series_gmp, benchmark::oNSquared, false, &SizeData::peer_disagrees},
    {CONVERT_RUVA, convert_ruva, benchmark::oNSquared, true, &SizeData::convert_disagrees},
    {CONVERT_GMP, convert_gmp, benchmark::oNLogN, true, nullptr},
    {DUMPPI_RUVA, dumppi_ruva, benchmark::oNSquared, true, &SizeData::dumppi_disagrees},
}};

std::string row_name(const SizedRow& row, uint32_t decimals) {
    return std::string(row.name) + "/" + std::to_string(decimals) +
           (row.manual_time ? "/manual_time" : "/real_time");
}

// Runs the checks of every size before anything is timed, when any row of a size is to run, and
// tells what they found.
bool check_sizes() {
    bool any = false;
    for (const SizedRow& row : SIZED_ROWS) {
        for (uint32_t d : options.decimals) any = any || selected(row_name(row, d));
    }
    if (!any) return false;
    std::printf(
        "Checks before timing (the program's sum against the GMP peer's, its conversion "
        "and its digit text against mpn_get_str):\n");
    for (uint32_t d : options.decimals) {
        const SizeData& s = size_data(d);
        std::printf(
            "  %6u decimals, %5u words: %s; %s; %s\n", d, s.words,
            s.peer_disagrees.empty() ? "the peer's sum is equal" : s.peer_disagrees.c_str(),
            s.convert_disagrees.empty() ? "CONVERTPI's chunks are equal"
                                        : s.convert_disagrees.c_str(),
            s.dumppi_disagrees.empty() ? "DUMPPI's digits are equal" : s.dumppi_disagrees.c_str());
    }
    std::fflush(stdout);
    return true;
}

void register_benchmarks() {
    // A family that reports its complexity must have at least one timed run, or Google Benchmark
    // 1.7 fails: the fit is asked only of a family whose every size passed its check.
    const bool checked_sizes = check_sizes();
    for (const SizedRow& row : SIZED_ROWS) {
        benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(row.name, row.function);
        bool all_pass = checked_sizes;
        for (uint32_t d : options.decimals) {
            b->Arg(d);
            if (row.check != nullptr && checked_sizes)
                all_pass = all_pass && (size_data(d).*row.check).empty();
        }
        b->Unit(benchmark::kMillisecond);
        if (all_pass) b->Complexity(row.big_o);
        if (row.manual_time) {
            b->UseManualTime();
        } else {
            b->UseRealTime();
        }
    }

    std::map<std::string, void (*)(benchmark::State&)> functions = {
        {"DIVGOOGOL", div_ruva}, {"mpn_divrem_1", div_gmp}, {"MULGOOGOL", mul_ruva},
        {"mpn_mul_1", mul_gmp},  {"ADDGOOGOL", add_ruva},   {"mpn_add_n", add_gmp}};
    std::map<std::string, benchmark::internal::Benchmark*> registered;
    for (const Primitive& p : PRIMITIVES) {
        for (const char* name : {p.ruva, p.gmp}) {
            auto& b = registered[name];
            if (b == nullptr)
                b = benchmark::RegisterBenchmark(name, functions.at(name))->UseRealTime();
            b->Arg(p.operand);
        }
    }
}

std::string processor_name() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    for (std::string line; std::getline(cpuinfo, line);) {
        if (line.rfind("model name", 0) == 0) {
            const size_t colon = line.find(':');
            if (colon != std::string::npos) return line.substr(colon + 2);
        }
    }
    return "unknown";
}

// The rate of the time-stamp counter against the steady clock, over a tenth of a second.
double tsc_ghz() {
    if (!HAS_TSC) return 0;
    const Clock::time_point start = Clock::now();
    const uint64_t t0 = tsc();
    while (seconds_since(start) < 0.1) {
    }
    const uint64_t ticks = tsc() - t0;
    return static_cast<double>(ticks) / (seconds_since(start) * 1e9);
}

bool take_option(std::string_view arg) {
    auto value = [&](std::string_view name, std::string& out) {
        if (arg.rfind(name, 0) != 0) return false;
        out = std::string(arg.substr(name.size()));
        return true;
    };
    std::string text;
    if (value("--decimals=", text)) {
        options.decimals.clear();
        std::stringstream list(text);
        for (std::string item; std::getline(list, item, ',');) {
            const unsigned long d = std::strtoul(item.c_str(), nullptr, 10);
            if (d < 8 || d > 157822) {
                std::fprintf(stderr, "decimals must lie between 8 and 157822: %s\n", item.c_str());
                std::exit(1);
            }
            options.decimals.push_back(static_cast<uint32_t>(d));
        }
        return true;
    }
    if (value("--csv=", options.csv)) return true;
    if (value("--digits_file=", options.digits_file)) return true;
    if (arg == "--peer_fault") {
        options.peer_fault = true;
        return true;
    }
    return false;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
    using namespace bench;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (!take_option(argv[i])) argv[kept++] = argv[i];
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        std::fprintf(
            stderr, "own options: --decimals=N,N,... --csv=FILE --digits_file=FILE --peer_fault\n");
        return 1;
    }
    const bool own_file = options.digits_file.empty();
    if (own_file) options.digits_file = "/tmp/ruva-bench-" + std::to_string(getpid()) + ".txt";

    BenchPlatform platform;
    platform::install(platform);
    dos = &platform;
    reset_run_variables();
    // The pool as the program has it once started: its own block shrunk, the rest free.
    PSP = platform.psp_segment();
    SHRINKMEM();
    register_benchmarks();

    const bool color = isatty(STDOUT_FILENO) != 0;
    SummaryReporter reporter(
        color ? benchmark::ConsoleReporter::OO_Color : benchmark::ConsoleReporter::OO_None,
        options.decimals, {processor_name(), tsc_ghz()}, options.csv);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    platform.close_file();
    if (own_file) std::remove(options.digits_file.c_str());
    return 0;
}
