#!/usr/bin/env python3
"""Times the first frame of two builds side by side, in one run: the program
from its start to its first frame (--frames 1) on level 1 and on the
10,000-cube copy of scripts/scale-content.sh, and bench_stilts' BM_SceneLoad
and BM_LevelActivation/10000.

  bench/first-frame.py BEFORE_BUILD_DIR AFTER_BUILD_DIR [--reps N] [--no-callgrind]

Each build directory needs stilts and bench/bench_stilts. Instructions are
counted by valgrind's callgrind (one run each: they do not vary); CPU time
(user and system, from the child's resource use) and wall time are the median
and the fastest of N runs that alternate between the builds (each first in every other round), each run with a
fresh data folder; the benchmarks run in N rounds (at most 30), one repetition
each, and the median and fastest round are shown. On a busy machine the
fastest is the steadier figure.
"""
import json, os, re, shutil, statistics, subprocess, sys, tempfile, time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def run_once(build, args, data):
    shutil.rmtree(data, ignore_errors=True)
    t0 = time.perf_counter()
    p = subprocess.Popen([os.path.join(build, "stilts")] + args + ["--data-dir", data],
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, use = os.wait4(p.pid, 0)
    wall = time.perf_counter() - t0
    if status != 0:
        sys.exit("%s/stilts %s: exit status %d" % (build, " ".join(args), status))
    return use.ru_utime + use.ru_stime, wall


def instructions(build, args, data):
    shutil.rmtree(data, ignore_errors=True)
    out = tempfile.mktemp(suffix=".callgrind")
    p = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out,
                        os.path.join(build, "stilts")] + args + ["--data-dir", data],
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=True)
    os.remove(out)
    return int(re.search(r"Collected : (\d+)", p.stderr).group(1))


def bench(build, flt):
    out = tempfile.mktemp(suffix=".json")
    subprocess.run([os.path.join(build, "bench", "bench_stilts"), "--benchmark_filter=" + flt,
                    "--benchmark_out=" + out, "--benchmark_out_format=json"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(out) as f:
        data = json.load(f)
    os.remove(out)
    return {b["run_name"]: b["real_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1.0}[b["time_unit"]]
            for b in data["benchmarks"]}


def in_turn(builds, i):
    # Each build goes first in every other round: neither always meets the
    # machine as the other leaves it.
    order = list(builds.items())
    return order if i % 2 == 0 else order[::-1]


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    builds = {"before": sys.argv[1], "after": sys.argv[2]}
    reps = int(sys.argv[sys.argv.index("--reps") + 1]) if "--reps" in sys.argv else 20
    scratch = tempfile.mkdtemp(prefix="stilts-first-frame-")
    scaled = os.path.join(scratch, "content10000")
    subprocess.run([os.path.join(ROOT, "scripts", "scale-content.sh"), "10000", scaled],
                   check=True)
    data = os.path.join(scratch, "data")
    cases = [("level 1", ["--headless", "--autoplay", "--level", "1", "--frames", "1"]),
             ("10,000 cubes", ["--headless", "--autoplay", "--level", "1", "--frames", "1",
                               "--content-dir", scaled])]
    rows = []  # (figure, before, after, unit)
    if "--no-callgrind" not in sys.argv:
        for name, args in cases:
            got = {k: instructions(b, args, data) for k, b in builds.items()}
            rows.append(("instructions to the first frame, " + name, got["before"] / 1e6,
                         got["after"] / 1e6, "M"))
    for name, args in cases:
        cpu = {k: [] for k in builds}
        wall = {k: [] for k in builds}
        for i in range(reps):
            for k, b in in_turn(builds, i):
                c, w = run_once(b, args, data)
                cpu[k].append(c)
                wall[k].append(w)
        for what, t in (("CPU", cpu), ("wall", wall)):
            for how, f in (("median", statistics.median), ("fastest", min)):
                rows.append(("%s time to the first frame, %s (%s)" % (what, name, how),
                             f(t["before"]) * 1e3, f(t["after"]) * 1e3, "ms"))
    times = {k: {} for k in builds}
    for i in range(max(5, min(reps, 30))):
        for k, b in in_turn(builds, i):
            for run, ms in bench(b, "BM_SceneLoad$|BM_LevelActivation/10000").items():
                times[k].setdefault(run, []).append(ms)
    for run in sorted(times["after"]):
        if run in times["before"]:
            for how, f in (("median", statistics.median), ("fastest", min)):
                rows.append(("%s (%s)" % (run, how), f(times["before"][run]),
                             f(times["after"][run]), "ms"))
    shutil.rmtree(scratch, ignore_errors=True)
    print("| figure | before | after | after / before |")
    print("|---|---|---|---|")
    for label, b, a, unit in rows:
        print("| %s | %.3g %s | %.3g %s | %.2f |" % (label, b, unit, a, unit, a / b if b else 0))


if __name__ == "__main__":
    main()
