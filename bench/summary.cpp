/*
 * Collects the figures of a Google Benchmark run while the console reporter prints them, then sets
 * them out as tables, quadratic fits and CSV. ReportRuns files the kept runs under a "row/size"
 * key, medians apart from single runs, and find looks a key up again. Finalize starts the reports
 * once the runs are in: print_summary writes to the console stream through print_sizes and
 * print_primitives, and write_csv follows if a path was given. Figure times are held in
 * nanoseconds and converted for display. An absent or failed row becomes a dash in the tables, so
 * part of a benchmark can run alone.
 */
#include "summary.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "rows.h"

namespace bench {

namespace {

// Brings a run's own unit to nanoseconds, so that rows reported in different units can be divided
// by each other: 3 ms gives 3 * 1e6 = 3000000. The return after the switch leaves a unit outside
// the four cases unscaled.
double to_ns(double value, benchmark::TimeUnit unit) {
    switch (unit) {
        case benchmark::kNanosecond:
            return value;
        case benchmark::kMicrosecond:
            return value * 1e3;
        case benchmark::kMillisecond:
            return value * 1e6;
        case benchmark::kSecond:
            return value * 1e9;
    }
    return value;
}

// Must give the same text as ReportRuns builds from function_name and args, or find misses the
// row. Row "x" at size 1000 is "x/1000".
std::string key(const std::string& row, uint64_t size) { return row + "/" + std::to_string(size); }

std::string fixed(double v, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

std::string significant(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.4g", v);
    return text;
}

// t = a * n^2 by least squares over the points, and the root mean square of the relative
// deviations from it.
struct QuadraticFit {
    double a = 0;
    double rms = 0;
    size_t points = 0;
};

// The squared error is least at a = sum(t n^2) / sum(n^4). For the points (10, 200) and (20, 800)
// that is 340000 / 170000 = 2, with no deviation left.
QuadraticFit fit_square(const std::vector<std::pair<double, double>>& points) {
    QuadraticFit f;
    double tn2 = 0, n4 = 0;
    for (auto [n, t] : points) {
        tn2 += t * n * n;
        n4 += n * n * n * n;
    }
    // Leaves f.points at 0, which tells print_sizes to omit the fit, and keeps a zero denominator
    // out of the division below.
    if (points.empty() || n4 == 0) return f;
    f.a = tn2 / n4;
    double sq = 0;
    for (auto [n, t] : points) {
        // Taken relative to the measured t, so small sizes count as much as large ones in rms,
        // while the sums above are dominated by the large sizes.
        const double rel = (t - f.a * n * n) / t;
        sq += rel * rel;
    }
    f.rms = std::sqrt(sq / static_cast<double>(points.size()));
    f.points = points.size();
    return f;
}

}  // namespace

SummaryReporter::SummaryReporter(OutputOptions options, std::vector<uint32_t> decimals,
                                 Machine machine, std::string csv_path)
    : ConsoleReporter(options),
      decimals_(std::move(decimals)),
      machine_(std::move(machine)),
      csv_path_(std::move(csv_path)) {}

void SummaryReporter::ReportRuns(const std::vector<Run>& reports) {
    ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        // Other aggregates, such as the mean or the standard deviation, share the key of the plain
        // runs and would overwrite them in singles_.
        if (run.run_type == Run::RT_Aggregate && !median) continue;
        Figure f;
        f.ns = to_ns(run.GetAdjustedRealTime(), run.time_unit);
        for (const auto& [name, counter] : run.counters) f.counters[name] = counter.value;
        if (run.error_occurred) f.error = run.error_message;
        f.repetitions = run.repetitions;
        // A repeated key replaces the earlier figure, so with repetitions singles_ keeps the last
        // one received.
        const std::string k = run.run_name.function_name + "/" + run.run_name.args;
        (median ? medians_ : singles_)[k] = f;
    }
}

// A median wins over a single run of the same key. The pointer refers into the map and is null
// when the row did not run, which the callers must allow for.
const SummaryReporter::Figure* SummaryReporter::find(const std::string& row, uint64_t size) const {
    const std::string k = key(row, size);
    if (auto it = medians_.find(k); it != medians_.end()) return &it->second;
    if (auto it = singles_.find(k); it != singles_.end()) return &it->second;
    return nullptr;
}

// The tables need medians_ and singles_ complete, so they are built here and not in ReportRuns.
// The base class finishes its own output first.
void SummaryReporter::Finalize() {
    ConsoleReporter::Finalize();
    print_summary(GetOutputStream());
    if (!csv_path_.empty()) write_csv();
}

std::string SummaryReporter::ms(const Figure* f) {
    return f && f->error.empty() ? significant(f->ns / 1e6) : "-";
}

// Both figures must exist, be free of errors and have a nonzero divisor. 1500 ns over 1000 ns
// gives "1.50".
std::string SummaryReporter::ratio(const Figure* a, const Figure* b) {
    if (!a || !b || !a->error.empty() || !b->error.empty() || b->ns == 0) return "-";
    return fixed(a->ns / b->ns, 2);
}

void SummaryReporter::print_summary(std::ostream& out) const {
    // Stays 0 when no median was stored, which selects the "single runs" wording below; otherwise
    // the heading names the largest repetition count among the medians.
    int64_t reps = 0;
    for (const auto& [k, f] : medians_) reps = std::max(reps, f.repetitions);

    out << "\nSummary: "
        << (reps > 1 ? "medians of " + std::to_string(reps) + " repetitions"
                     : std::string("single runs, no repetitions"))
        << ", real time; ratios are ruva / GMP.\n";
    out << "Processor: " << machine_.processor;
    if (machine_.tsc_ghz > 0)
        out << "; time-stamp counter at " << fixed(machine_.tsc_ghz, 3) << " GHz";
    out << "\n\n";

    // A section appears as soon as one of its rows was found, even one that ended in an error, so
    // a run of only one group prints no empty table for the other.
    bool any_sized = false, any_primitive = false;
    for (uint32_t d : decimals_) {
        for (const char* row : {SERIES_RUVA, SERIES_GMP, CONVERT_RUVA, CONVERT_GMP, DUMPPI_RUVA}) {
            any_sized = any_sized || find(row, d) != nullptr;
        }
    }
    for (const Primitive& p : PRIMITIVES) {
        any_primitive = any_primitive || find(p.ruva, p.operand) || find(p.gmp, p.operand);
    }
    if (any_sized) print_sizes(out);
    if (any_primitive) print_primitives(out);
    out.flush();
}

// Prints one line per entry of decimals_ and gathers the error-free times on the way, in
// nanoseconds, as the points for the fits at the end.
void SummaryReporter::print_sizes(std::ostream& out) const {
    char line[512];
    std::snprintf(line, sizeof line, "%9s | %10s %10s %6s | %10s %11s %6s | %10s %9s %7s\n",
                  "decimals", "CALCPI ms", "GMP ms", "ratio", "CONVERTPI", "mpn_get_str", "ratio",
                  "DUMPPI ms", "text ms", "text/");
    out << line;
    std::snprintf(line, sizeof line, "%9s | %10s %10s %6s | %10s %11s %6s | %10s %9s %7s\n", "",
                  "(series)", "(series)", "", "ms", "ms", "", "", "", "series");
    out << line;
    std::vector<std::pair<double, double>> ruva_points, gmp_points, convert_points;
    for (uint32_t d : decimals_) {
        const Figure* s = find(SERIES_RUVA, d);
        const Figure* g = find(SERIES_GMP, d);
        const Figure* c = find(CONVERT_RUVA, d);
        const Figure* m = find(CONVERT_GMP, d);
        const Figure* p = find(DUMPPI_RUVA, d);
        std::string text = "-", share = "-";
        // The text time is a counter inside the DUMPPI row, in milliseconds, and at() would throw
        // if it were absent. Its share of the series needs both in one unit: 2 ms against 50000000
        // ns is 100 * 2 * 1e6 / 5e7 = 4%.
        if (p && p->error.empty() && p->counters.count(TEXT_MS)) {
            const double text_ms = p->counters.at(TEXT_MS);
            text = significant(text_ms);
            if (s && s->error.empty()) share = significant(100 * text_ms * 1e6 / s->ns) + "%";
        }
        std::snprintf(line, sizeof line, "%9u | %10s %10s %6s | %10s %11s %6s | %10s %9s %7s\n", d,
                      ms(s).c_str(), ms(g).c_str(), ratio(s, g).c_str(), ms(c).c_str(),
                      ms(m).c_str(), ratio(c, m).c_str(), ms(p).c_str(), text.c_str(),
                      share.c_str());
        out << line;
        if (s && s->error.empty()) ruva_points.emplace_back(d, s->ns);
        if (g && g->error.empty()) gmp_points.emplace_back(d, g->ns);
        if (c && c->error.empty()) convert_points.emplace_back(d, c->ns);
    }
    // The table shows a failed row only as a dash; for these four rows the message is given
    // underneath. A row that did not run is passed over.
    for (uint32_t d : decimals_) {
        for (const char* row : {SERIES_GMP, CONVERT_RUVA, CONVERT_GMP, DUMPPI_RUVA}) {
            const Figure* f = find(row, d);
            if (f && !f->error.empty())
                out << row << "/" << d << " not reported: " << f->error << "\n";
        }
    }

    out << "\nFitted t = a * n^2 (n decimals, least squares over the medians):\n";
    for (auto [name, points] :
         {std::pair{"CALCPI (series)", &ruva_points}, std::pair{"GMP peer series", &gmp_points},
          std::pair{"CONVERTPI", &convert_points}}) {
        const QuadraticFit f = fit_square(*points);
        if (f.points == 0) continue;
        std::snprintf(line, sizeof line,
                      "  %-16s a = %.4g ns per decimal^2, rms deviation %.1f%%\n", name, f.a,
                      100 * f.rms);
        out << line;
    }
}

// The per-word figures come from counters that the benchmark rows supply, while the ratio divides
// the times of whole iterations. With 4096 words the heading would read 16 KiB and 2048 limbs.
void SummaryReporter::print_primitives(std::ostream& out) const {
    char line[512];
    out << "\nPrimitives over " << PRIMITIVE_WORDS << " words of 32 bits ("
        << PRIMITIVE_WORDS * 4 / 1024 << " KiB), GMP over the same bytes (" << PRIMITIVE_WORDS / 2
        << " limbs of 64 bits); "
        << "per 32-bit word:\n";
    std::snprintf(line, sizeof line, "%-24s %8s %9s | %-24s %8s %9s | %6s\n", "ruva", "ns/word",
                  "TSC/word", "GMP", "ns/word", "TSC/word", "ratio");
    out << line;
    for (const Primitive& p : PRIMITIVES) {
        const Figure* a = find(p.ruva, p.operand);
        const Figure* b = find(p.gmp, p.operand);
        // Gives a dash for an absent row, a failed row or one without this counter, so at() is
        // reached only when the key exists.
        auto per_word = [](const Figure* f, const char* counter, int decimals) {
            if (!f || !f->error.empty() || !f->counters.count(counter)) return std::string("-");
            return fixed(f->counters.at(counter), decimals);
        };
        const std::string ra = std::string(p.ruva) + " " + std::to_string(p.operand);
        const std::string rb = std::string(p.gmp) + " " + std::to_string(p.operand);
        std::snprintf(line, sizeof line, "%-24s %8s %9s | %-24s %8s %9s | %6s\n", ra.c_str(),
                      per_word(a, NS_PER_WORD, 3).c_str(), per_word(a, TSC_PER_WORD, 2).c_str(),
                      rb.c_str(), per_word(b, NS_PER_WORD, 3).c_str(),
                      per_word(b, TSC_PER_WORD, 2).c_str(), ratio(a, b).c_str());
        out << line;
    }
    if (machine_.tsc_ghz > 0) {
        out << "TSC/word counts ticks of the time-stamp counter (rdtsc), which runs at a constant "
               "rate whatever the core's clock; they are core cycles only when the core runs at "
               "that rate.\n";
    }
}

void SummaryReporter::write_csv() const {
    std::ofstream csv(csv_path_);
    csv << "row,size,median_ns,versus,versus_median_ns,ratio,ns_per_word,tsc_per_word,repetitions,"
           "error\n";
    // Writes one record, or nothing if the row did not run. Each missing figure leaves its field
    // empty but keeps its comma, so the later columns stay in place; a failed row still gets a
    // record, with its message last.
    auto line = [&](const std::string& row, uint64_t size, const Figure* f, const std::string& vs,
                    const Figure* v) {
        if (!f) return;
        csv << row << ',' << size << ',';
        if (f->error.empty()) csv << fixed(f->ns, 0);
        csv << ',' << vs << ',';
        // The ratio needs two error-free times and a positive divisor, yet the peer's own time is
        // written even when the row itself failed.
        const bool both = f->error.empty() && v && v->error.empty() && v->ns > 0;
        if (v && v->error.empty()) csv << fixed(v->ns, 0);
        csv << ',';
        if (both) csv << fixed(f->ns / v->ns, 4);
        csv << ',';
        if (f->counters.count(NS_PER_WORD)) csv << fixed(f->counters.at(NS_PER_WORD), 4);
        csv << ',';
        if (f->counters.count(TSC_PER_WORD)) csv << fixed(f->counters.at(TSC_PER_WORD), 3);
        csv << ',' << f->repetitions << ',' << f->error << '\n';
    };
    for (uint32_t d : decimals_) {
        const Figure* s = find(SERIES_RUVA, d);
        const Figure* c = find(CONVERT_RUVA, d);
        const Figure* p = find(DUMPPI_RUVA, d);
        line(SERIES_RUVA, d, s, SERIES_GMP, find(SERIES_GMP, d));
        // The GMP rows are the reference, so they name no peer and their ratio stays empty.
        line(SERIES_GMP, d, find(SERIES_GMP, d), "", nullptr);
        line(CONVERT_RUVA, d, c, CONVERT_GMP, find(CONVERT_GMP, d));
        line(CONVERT_GMP, d, find(CONVERT_GMP, d), "", nullptr);
        line(DUMPPI_RUVA, d, p, SERIES_RUVA, s);
        // The text time has no run of its own: a temporary Figure turns the counter into
        // nanoseconds, so 2 ms is written as 2000000, and borrows the repetitions of the DUMPPI
        // row.
        if (p && p->error.empty() && p->counters.count(TEXT_MS)) {
            Figure text;
            text.ns = p->counters.at(TEXT_MS) * 1e6;
            text.repetitions = p->repetitions;
            line(TEXT_RUVA, d, &text, SERIES_RUVA, s);
        }
    }
    for (const Primitive& p : PRIMITIVES) {
        line(p.ruva, p.operand, find(p.ruva, p.operand), p.gmp, find(p.gmp, p.operand));
        line(p.gmp, p.operand, find(p.gmp, p.operand), "", nullptr);
    }
}

}  // namespace bench
