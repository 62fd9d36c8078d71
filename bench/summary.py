#!/usr/bin/env python3
"""The table of a benchmark run and its CSV, from the JSON that ruva_bench writes with
--benchmark_out: the medians of the repetitions, the program's rows beside their GMP peers as
ratios, the conversion's share of the series, the primitives per word, and the largest size by
threads. A row that ruva_bench refused (its result was wrong) shows its reason and no figure, and
the script then fails. With hyperfine's JSON of whole processes (rounds of the same commands),
also their table, written as Markdown too.

    bench/summary.py results.json results.csv [whole-process.md hyperfine.json...]
    bench/summary.py --whole whole-process.md hyperfine.json...
"""
import csv
import json
import math
import statistics
import sys

SIZED = ["series/CALCPI", "series/gmp_mpn", "convert/CONVERTPI", "convert/mpn_get_str",
         "text/DUMPPI", "text/digits_only"]
PRIMITIVES = ["DIVGOOGOL", "MULGOOGOL", "ADDGOOGOL"]
# The peer of each of the program's rows: the same work done by GMP.
PEERS = {"series/CALCPI": "series/gmp_mpn", "series/CALCPI/scalar": "series/gmp_mpn",
         "series/CALCPI/avx2": "series/gmp_mpn", "series/CALCPI/avx512": "series/gmp_mpn",
         "convert/CONVERTPI": "convert/mpn_get_str",
         "DIVGOOGOL": "mpn_divrem_1", "MULGOOGOL": "mpn_mul_1", "ADDGOOGOL": "mpn_add_n"}
# The series by each kernel that the processor runs, each on its own.
KERNEL_ROWS = ["series/CALCPI/scalar", "series/CALCPI/avx2", "series/CALCPI/avx512"]
# The scale beside GMP's power, and the two conversions that CONVERTPI chooses from.
PART_ROWS = ["scale/build_scale", "scale/mpz_ui_pow_ui", "convert/fast_chop", "convert/radix_chop"]
PEERS.update({"scale/build_scale": "scale/mpz_ui_pow_ui", "convert/fast_chop": "convert/mpn_get_str",
              "convert/radix_chop": "convert/mpn_get_str"})
PER_WORD = PRIMITIVES + [PEERS[p] for p in PRIMITIVES]
NS = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}


def read_rows(benchmarks):
    """The times of every row by (family, size, threads), or the reason it was refused; a name
    reads like series/CALCPI/decimals:157822/threads:4/real_time. The digit text alone, a
    counter of DUMPPI, is a row of its own."""
    rows = {}

    def add(family, size, threads, b, ns):
        row = rows.setdefault((family, size, threads), {"ns": [], "runs": 0, "error": ""})
        row["runs"] += 1
        if b.get("error_occurred"):
            row["error"] = b["error_message"]
        else:
            row["ns"].append(ns)

    for b in benchmarks:
        if b["run_type"] != "iteration":
            continue
        parts = b["run_name"].split("/")[:-1]
        args = dict(p.split(":") for p in parts if ":" in p)
        family = "/".join(p for p in parts if ":" not in p)
        size = int(args.get("decimals", next(iter(args.values()))))
        threads = int(args.get("threads", 1))
        add(family, size, threads, b, b.get("real_time", 0) * NS[b["time_unit"]])
        if family == "text/DUMPPI":
            add("text/digits_only", size, threads, b, b.get("text_ms", 0) * 1e6)
    return rows


def median_of(rows, family, size, threads=1):
    row = rows.get((family, size, threads))
    return statistics.median(row["ns"]) if row and row["ns"] and not row["error"] else None


def ratio(a, b, digits=2):
    return "-" if a is None or not b else f"{a / b:.{digits}f}"


def share(a, b):
    return "-" if a is None or not b else f"{100 * a / b:.3g}%"


def ms(ns):
    return "-" if ns is None else f"{ns / 1e6:.4g}"


def fit_square(points):
    """t = a * n^2 by least squares, and the rms of the relative deviations from it."""
    a = sum(t * n * n for n, t in points) / sum(n**4 for n, _ in points)
    rms = (sum(((t - a * n * n) / t) ** 2 for n, t in points) / len(points)) ** 0.5
    return a, rms


def processor():
    with open("/proc/cpuinfo") as cpuinfo:
        names = [l.split(":", 1)[1].strip() for l in cpuinfo if l.startswith("model name")]
    return names[0] if names else "unknown"


def print_sizes(rows):
    sizes = sorted({size for family, size, _ in rows if family in SIZED})
    if not sizes:
        return
    print("\n decimals |  CALCPI ms     GMP ms  ratio | CONVERTPI mpn_get_str  ratio  of the"
          " | DUMPPI ms   text ms  of the")
    print("          |   (series)   (series)        |        ms          ms         series"
          " |                     series")
    fits = {"CALCPI (series)": [], "GMP peer series": [], "CONVERTPI": []}
    for d in sizes:
        s, g, c, m, p, text = (median_of(rows, family, d) for family in SIZED)
        print(f"{d:9} | {ms(s):>10} {ms(g):>10} {ratio(s, g):>6} | {ms(c):>9} {ms(m):>11}"
              f" {ratio(c, m):>6} {share(c, s):>6} | {ms(p):>9} {ms(text):>9}"
              f" {share(text, s):>6}")
        for points, t in zip(fits.values(), (s, g, c)):
            if t is not None:
                points.append((d, t))
    print("\nFitted t = a * n^2 (n decimals, least squares over the medians):")
    for name, points in fits.items():
        if points:
            a, rms = fit_square(points)
            print(f"  {name:<16} a = {a:.4g} ns per decimal^2, rms deviation {100 * rms:.1f}%")


def print_threads(rows, processors):
    for d in sorted({size for _, size, threads in rows if threads > 1}):
        print(f"\nAt {d} decimals by threads ({processors} are all the process may use):"
              " the time, the speed-up over one thread and the ratio to the GMP peer:")
        print("  threads | CALCPI ms   speed-up   /GMP | CONVERTPI ms   speed-up  /mpn_get_str")
        g, m = median_of(rows, "series/gmp_mpn", d), median_of(rows, "convert/mpn_get_str", d)
        s1, c1 = median_of(rows, "series/CALCPI", d), median_of(rows, "convert/CONVERTPI", d)
        for t in sorted({threads for _, size, threads in rows if size == d}):
            s, c = median_of(rows, "series/CALCPI", d, t), median_of(rows, "convert/CONVERTPI", d, t)
            print(f"  {t:7} | {ms(s):>9} {ratio(s1, s):>10} {ratio(s, g):>6} | {ms(c):>12}"
                  f" {ratio(c1, c):>10} {ratio(c, m):>13}")


def limb_pairs(n):
    """Limbs of the powers the series divide, over all their pairs, at n decimals: the power of
    pair k has about log2(c 10^(n+1) / x^(4k+3)) bits, which falls to 0 at the last pair."""
    total = 0.0
    for c, x in ((48, 18), (32, 57), (20, 239)):
        top = (n + 1) * math.log2(10) + math.log2(c) - 3 * math.log2(x)
        pairs = int(top / (4 * math.log2(x))) + 1
        total += pairs * top / 2 / 64
    return total


def print_kernels(rows, context):
    """The series by each kernel: at every size on one thread, with TSC ticks per limb of the
    power and pair, and by threads at the largest; and the floor of each double-precision pass
    (bench/kernels.md, "The floor"), in ticks as the least ratio of ticks to cycles measured
    there."""
    kernels = [f for f in KERNEL_ROWS if any(family == f for family, _, _ in rows)]
    if not kernels:
        return
    tsc = float(context.get("tsc_ghz", 0))
    names = [f.rsplit("/", 1)[1] for f in kernels]
    print(f"\nThe series by kernel ({context.get('series_kernel', '?')}: the program's default),"
          " one thread: ms, the ratio to the GMP peer, TSC ticks per limb of the power and pair")
    print(" decimals | " + " | ".join(f"{n + ' ms':>10}   /GMP    TSC" for n in names))
    for d in sorted({size for family, size, _ in rows if family in kernels}):
        g = median_of(rows, "series/gmp_mpn", d)
        cells = []
        for family in kernels:
            t = median_of(rows, family, d)
            per = "-" if t is None or not tsc else f"{t * tsc / limb_pairs(d):.2f}"
            cells.append(f"{ms(t):>10} {ratio(t, g):>6} {per:>6}")
        print(f"{d:9} | " + " | ".join(cells))
    for d in sorted({size for family, size, t in rows if family in kernels and t > 1}):
        g = median_of(rows, "series/gmp_mpn", d)
        print(f"\nAt {d} decimals, kernel by threads: ms, and the ratio to the GMP peer on one"
              " thread")
        print("  threads | " + " | ".join(f"{n + ' ms':>10}   /GMP" for n in names))
        for t in sorted({t for family, size, t in rows if family in kernels and size == d}):
            cells = [f"{ms(median_of(rows, f, d, t)):>10} {ratio(median_of(rows, f, d, t), g):>6}"
                     for f in kernels]
            print(f"  {t:7} | " + " | ".join(cells))
    # Operations of the fused-multiply-add pipes per step and pairs per step (bench/kernels.md),
    # two such pipes, 48 bits a digit.
    floors = {"avx512": (40, 32), "avx2": (40, 16)}
    for n in names:
        if n in floors:
            ops, pairs = floors[n]
            cycles = ops / 2 / pairs * 64 / 48
            print(f"{n} floor: {cycles:.2f} cycles per limb and pair (the FMA pipes' bound)")


def print_parts(rows):
    """The scale beside GMP's power of ten, and the conversion's two ways beside each other and
    beside mpn_get_str (one thread), by size and threads."""
    scales = sorted({size for family, size, _ in rows if family == "scale/build_scale"})
    if scales:
        print("\nThe scale 10^(n+1): build_scale ms, mpz_ui_pow_ui ms, ratio")
        for d in scales:
            a, b = median_of(rows, "scale/build_scale", d), median_of(rows, "scale/mpz_ui_pow_ui", d)
            print(f"{d:9} | {ms(a):>9} {ms(b):>9} {ratio(a, b):>6}")
    keys = sorted({(size, t) for family, size, t in rows if family.startswith("convert/")
                   and family in PART_ROWS})
    if keys:
        print("\nThe conversion's two ways: division sweeps (fast_chop) and by halves (radix_chop),"
              " ms; halves / sweeps; halves / mpn_get_str (one thread)")
        print(" decimals  threads |  sweeps ms  halves ms  ratio | /mpn_get_str")
        for d, t in keys:
            a = median_of(rows, "convert/fast_chop", d, t)
            b = median_of(rows, "convert/radix_chop", d, t)
            m = median_of(rows, "convert/mpn_get_str", d)
            print(f"{d:9} {t:8} | {ms(a):>10} {ms(b):>10} {ratio(b, a):>6} | {ratio(b, m):>12}")


def print_primitives(rows, words, tsc):
    operands = sorted((family, size) for family, size, _ in rows if family in PRIMITIVES)
    if not operands:
        return
    print(f"\nPrimitives over {words} words of 32 bits ({words // 256} KiB), GMP over the same"
          f" bytes ({words // 2} limbs of 64 bits); per 32-bit word:")
    print(f"{'ruva':<24} {'ns/word':>8} {'TSC/word':>9} | {'GMP':<24} {'ns/word':>8}"
          f" {'TSC/word':>9} | {'ratio':>6}")
    for family, size in operands:
        cells = []
        for name in (family, PEERS[family]):
            t = median_of(rows, name, size)
            cells += [f"{name} {size}", "-" if t is None else f"{t / words:.3f}",
                      "-" if t is None or not tsc else f"{t / words * tsc:.2f}"]
        a, b = median_of(rows, family, size), median_of(rows, PEERS[family], size)
        print(f"{cells[0]:<24} {cells[1]:>8} {cells[2]:>9} | {cells[3]:<24} {cells[4]:>8}"
              f" {cells[5]:>9} | {ratio(a, b):>6}")
    if tsc:
        print("TSC/word counts ticks of the time-stamp counter, which runs at a constant rate"
              " whatever the core's clock; they are core cycles only when the core runs at"
              " that rate.")


def print_table(rows, context):
    tsc = float(context.get("tsc_ghz", 0))
    runs = max(row["runs"] for row in rows.values())
    print(f"\nMedians of {runs} repetitions, real time; ratios are ruva / GMP.")
    print(f"Processor: {processor()}" + (f"; time-stamp counter at {tsc:.3f} GHz" if tsc else ""))
    if "peer_fault" in context:
        print("RUVA_BENCH_PEER_FAULT is set: the GMP peer's series is wrong on purpose.")
    print_sizes(rows)
    print_threads(rows, context.get("processors", "?"))
    print_kernels(rows, context)
    print_parts(rows)
    print_primitives(rows, int(context["primitive_words"]), tsc)
    refused = [(key, row["error"]) for key, row in sorted(rows.items()) if row["error"]]
    for (family, size, threads), error in refused:
        print(f"{family} at {size}, {threads} thread(s): not reported, {error}")
    if not refused:
        print("Every row's result was checked before it was timed; none was refused.")
    return not refused


def paired(rounds, i, j):
    """Each round's ratio of command i's median to command j's: their median, least and most."""
    if j is None:
        return None
    ratios = [statistics.median(r[i]["times"]) / statistics.median(r[j]["times"]) for r in rounds]
    return statistics.median(ratios), min(ratios), max(ratios)


def paired_text(p):
    return "-" if p is None else f"{p[0]:.2f} ({p[1]:.2f}-{p[2]:.2f})"


def size_of(command):
    """The decimals of a command of the rounds: `ruva 1000 pi.txt`, `pi 1001`, `gp 1000`."""
    words = command.split()
    if words[0] == "pi":
        return int(words[1]) - 1
    return int(words[-2] if words[-1] == "pi.txt" else words[-1])


def whole_process_table(rows, rounds):
    """Markdown lines of hyperfine's rounds of the same commands at one size: each command's
    median over all its runs; its ratios to `pi N+1` and to `gp N`, paired (the median, least and
    most of the rounds' ratios); its ratio to the GMP peer's series and conversion at that size."""
    commands = [r["command"] for r in rounds[0]]
    n = size_of(commands[0])
    pi = commands.index(f"pi {n + 1}") if f"pi {n + 1}" in commands else None
    gp = commands.index(f"gp {n}") if f"gp {n}" in commands else None
    lines = [f"| command | median ms | mean ± σ ms | runs (rounds) | / pi {n + 1} | / gp {n}"
             " | / GMP peer |", "|---|---:|---:|---:|---:|---:|---:|"]
    for i, command in enumerate(commands):
        times = [t for r in rounds for t in r[i]["times"]]
        median = statistics.median(times)
        g = median_of(rows, "series/gmp_mpn", n)
        m = median_of(rows, "convert/mpn_get_str", n)
        peer = (g + m) / 1e9 if g is not None and m is not None and "ruva" in command else None
        lines.append(f"| `{command}` | {1e3 * median:.2f} | {1e3 * statistics.mean(times):.2f} ±"
                     f" {1e3 * statistics.pstdev(times):.2f} | {len(times)} ({len(rounds)}) |"
                     f" {paired_text(paired(rounds, i, pi))} | {paired_text(paired(rounds, i, gp))}"
                     f" | {ratio(median, peer, 3)} |")
    return n, lines


def goal_table(tables):
    """`ruva N pi.txt` against `pi N+1` and `gp N` at every size: the paired ratios."""
    lines = ["| decimals | ruva / pi (rounds' median, least-most) | ruva / gp |",
             "|---:|---:|---:|"]
    for n, rounds in sorted(tables.items()):
        commands = [r["command"] for r in rounds[0]]
        ruva = commands.index(f"ruva {n} pi.txt")
        pi = commands.index(f"pi {n + 1}") if f"pi {n + 1}" in commands else None
        gp = commands.index(f"gp {n}") if f"gp {n}" in commands else None
        lines.append(f"| {n} | {paired_text(paired(rounds, ruva, pi))} |"
                     f" {paired_text(paired(rounds, ruva, gp))} |")
    return lines


def print_whole_processes(rows, markdown, files):
    """One table for each size, over every file (round) that ran it, and the goal table."""
    # whole-N-R-part.json: the parts of one size's round R, ruva's and each peer's.
    rounds = {}
    for path in sorted(files):
        with open(path) as f:
            results = json.load(f)["results"]
        key = "-".join(path.rsplit("/", 1)[-1].split("-")[1:3])
        rounds.setdefault(key, []).extend(results)
    by_size = {}
    for results in rounds.values():
        # ruva's rows first, then the peers'.
        results.sort(key=lambda r: not r["command"].startswith(("ruva", "RUVA")))
        by_size.setdefault(size_of(results[0]["command"]), []).append(results)
    parts = ["\n".join(goal_table(by_size))]
    parts += ["\n".join(whole_process_table(rows, r)[1]) for _, r in sorted(by_size.items())]
    text = "\n\n".join(parts)
    print("\nWhole processes (hyperfine, in rounds; the ratios to pi and gp are the median, least"
          " and most of each round's ratio, / GMP peer the ratio to the peer's series and"
          " conversion at that size, one thread):\n")
    print(text)
    with open(markdown, "w") as out:
        out.write(text + "\n")


def csv_order(key):
    """Sizes, then rows as registered, then threads; the primitives after them, by operand."""
    family, size, threads = key
    if family in SIZED:
        return (0, size, SIZED.index(family), threads)
    if family in KERNEL_ROWS:
        return (0, size, len(SIZED) + KERNEL_ROWS.index(family), threads)
    if family in PART_ROWS:
        return (0, size, len(SIZED) + len(KERNEL_ROWS) + PART_ROWS.index(family), threads)
    ruva = next(p for p in PRIMITIVES if family in (p, PEERS[p]))
    return (1, PRIMITIVES.index(ruva), size, family != ruva)


def number(value, decimals):
    return "" if value is None else f"{value:.{decimals}f}"


def write_csv(rows, context, path):
    """One line a row: its median, its peer's (for the digit text, the series it follows) and
    their ratio, its ratio to the same row at one thread, and the primitives per word."""
    words, tsc = int(context["primitive_words"]), float(context.get("tsc_ghz", 0))
    threaded = {(family, size) for family, size, threads in rows if threads > 1}
    with open(path, "w", newline="") as out:
        w = csv.writer(out, lineterminator="\n")
        w.writerow(["row", "size", "threads", "median_ns", "versus", "versus_median_ns", "ratio",
                    "one_thread_ratio", "ns_per_word", "tsc_per_word", "repetitions", "error"])
        for key in sorted(rows, key=csv_order):
            family, size, threads = key
            t = median_of(rows, *key)
            text = family.startswith("text/")
            versus = "series/CALCPI" if text else PEERS.get(family, "")
            v = median_of(rows, versus, size, threads if text else 1)
            one = median_of(rows, family, size) if (family, size) in threaded else None
            word = t / words if t is not None and family in PER_WORD else None
            w.writerow([family, size, threads, number(t, 0), versus, number(v, 0),
                        number(t / v if t is not None and v else None, 4),
                        number(t / one if t is not None and one else None, 4),
                        number(word, 4), number(word * tsc if word and tsc else None, 3),
                        rows[key]["runs"], rows[key]["error"]])


def main():
    if sys.argv[1] == "--whole":
        print_whole_processes({}, sys.argv[2], sys.argv[3:])
        return
    with open(sys.argv[1]) as f:
        run = json.load(f)
    rows = read_rows(run["benchmarks"])
    if not rows:
        sys.exit("no benchmark rows in " + sys.argv[1])
    all_timed = print_table(rows, run["context"])
    write_csv(rows, run["context"], sys.argv[2])
    if len(sys.argv) > 4:
        print_whole_processes(rows, sys.argv[3], sys.argv[4:])
    if not all_timed:
        sys.exit("some rows were refused: their results are wrong")


if __name__ == "__main__":
    main()
