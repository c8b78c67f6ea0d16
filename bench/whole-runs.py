#!/usr/bin/env python3
"""Whole headless runs of every shipped level, two builds side by side in one
run, with the data folder on a real disk (not tmpfs): how many times real time
each run plays (its frames at 60 a second over the process's wall time), and
the program's start-up (--help; a run of one frame).

  bench/whole-runs.py BEFORE_BUILD_DIR AFTER_BUILD_DIR [--reps N] [--data-root DIR]
                      [--content DIR]

--data-root is where the runs' data folders go (default /var/tmp; check with
`df -T` that it is a disk). Each run starts from a fresh data folder, so it
saves as a first run does. The runs of the two builds alternate; the figures
are medians of the repetitions.
"""
import json, os, shutil, statistics, subprocess, sys, tempfile, time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def opt(name, default):
    return sys.argv[sys.argv.index(name) + 1] if name in sys.argv else default


def level_count(content):
    with open(os.path.join(content, "scenes", "Game.json")) as f:
        scene = json.load(f)
    found = []
    def walk(v):
        if isinstance(v, dict):
            for k, x in v.items():
                if k == "Levels" and isinstance(x, list) and x and all(isinstance(i, str) for i in x):
                    found.append(len(x))
                walk(x)
        elif isinstance(v, list):
            for x in v:
                walk(x)
    walk(scene)
    return max(found)


def run(build, args, data):
    shutil.rmtree(data, ignore_errors=True)
    t0 = time.perf_counter()
    p = subprocess.run([os.path.join(build, "stilts")] + args + ["--data-dir", data],
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    s = time.perf_counter() - t0
    if p.returncode != 0:
        sys.exit("%s %s: exit %d" % (build, " ".join(args), p.returncode))
    lines = p.stdout.strip().splitlines()
    return s, lines[-1] if lines else ""


def main():
    builds = {"before": sys.argv[1], "after": sys.argv[2]}
    reps = int(opt("--reps", "5"))
    content = opt("--content", os.path.join(ROOT, "content"))
    scratch = tempfile.mkdtemp(prefix="stilts-runs-", dir=opt("--data-root", "/var/tmp"))
    data = os.path.join(scratch, "data")
    extra = ["--content-dir", content]

    def outside(args):
        t = {k: [] for k in builds}
        line = {}
        for _ in range(reps):
            for k, b in builds.items():
                s, line[k] = run(b, args + extra, data)
                t[k].append(s)
        return {k: statistics.median(v) for k, v in t.items()}, line

    rows = []
    h, _ = outside(["--help"])
    rows.append(("stilts --help", h["before"] * 1e3, h["after"] * 1e3, "ms"))
    f1, _ = outside(["--headless", "--autoplay", "--level", "1", "--frames", "1"])
    rows.append(("process to first frame, level 1", f1["before"] * 1e3, f1["after"] * 1e3, "ms"))
    worst = {k: 1e9 for k in builds}
    n = level_count(content)
    for level in range(n):
        t, line = outside(["--headless", "--autoplay", "--level", str(level)])
        x = {}
        for k in builds:
            frames = int(line[k].split("frames=")[1].split()[0])
            x[k] = frames / 60.0 / t[k]
            worst[k] = min(worst[k], x[k])
        same = "same line" if line["before"] == line["after"] else "LINE DIFFERS"
        rows.append(("whole run, level %d (x real time; %s)" % (level, same), x["before"],
                     x["after"], "x"))
    rows.append(("whole run, slowest of the %d shipped levels" % n, worst["before"],
                 worst["after"], "x"))
    shutil.rmtree(scratch, ignore_errors=True)
    print("| figure | before | after | after / before |")
    print("|---|---|---|---|")
    for label, b, a, unit in rows:
        print("| %s | %.3g %s | %.3g %s | %.2f |" % (label, b, unit, a, unit, a / b))


if __name__ == "__main__":
    main()
