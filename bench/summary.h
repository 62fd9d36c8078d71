// The report of a benchmark run: the usual console lines, then a table of medians set beside
// their peers as ratios, and the same figures as CSV.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace bench {

// What the table shows about the machine, besides what Google Benchmark prints.
struct Machine {
    std::string processor;
    double tsc_ghz = 0;  // the rate of the time-stamp counter, 0 where there is none
};

class SummaryReporter final : public benchmark::ConsoleReporter {
public:
    SummaryReporter(OutputOptions options, std::vector<uint32_t> decimals, Machine machine,
                    std::string csv_path);

    void ReportRuns(const std::vector<Run>& reports) override;
    void Finalize() override;

private:
    // The median of one row, or its only run when there were no repetitions.
    struct Figure {
        double ns = 0;  // real (or manual) time of one iteration
        std::map<std::string, double> counters;
        std::string error;
        int64_t repetitions = 0;
    };
    const Figure* find(const std::string& row, uint64_t size) const;
    void print_summary(std::ostream& out) const;
    void print_sizes(std::ostream& out) const;
    void print_primitives(std::ostream& out) const;
    static std::string ms(const Figure* f);
    static std::string ratio(const Figure* a, const Figure* b);
    void write_csv() const;

    std::vector<uint32_t> decimals_;
    Machine machine_;
    std::string csv_path_;
    std::map<std::string, Figure> medians_;  // by "row/size"
    std::map<std::string, Figure> singles_;
};

}  // namespace bench
