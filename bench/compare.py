#!/usr/bin/env python3
"""Measures two builds side by side, in one run, and prints the figures of
bench/README.md as a table: before, after, and their ratio.

  bench/compare.py BEFORE_BUILD_DIR AFTER_BUILD_DIR [--reps N]
                   [--before-content DIR] [--after-content DIR] [--no-thp]

--no-thp runs every program with transparent huge pages turned off for it
(prctl PR_SET_THP_DISABLE before exec), as machines without them run it.

Each build directory needs stilts (and its stilts-window, if it has one),
bench/bench_stilts and bench/bench_render. The runs of the two builds
alternate, so that both meet the same load on the machine.
"""
import ctypes, json, os, shutil, statistics, subprocess, sys, tempfile, time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


NO_THP = "--no-thp" in sys.argv


def without_huge_pages():
    # PR_SET_THP_DISABLE (41): kept across exec, for this child only.
    ctypes.CDLL(None, use_errno=True).prctl(41, 1, 0, 0, 0)


def child_setup():
    return without_huge_pages if NO_THP else None


def bench(build, program, flt, reps, content=None):
    out = tempfile.mktemp(suffix=".json")
    env = dict(os.environ)
    if content:
        env["STILTS_CONTENT_DIR"] = content
    subprocess.run([os.path.join(build, "bench", program), "--benchmark_filter=" + flt,
                    "--benchmark_repetitions=%d" % reps, "--benchmark_report_aggregates_only=true",
                    "--benchmark_out=" + out, "--benchmark_out_format=json"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   preexec_fn=child_setup(), env=env)
    with open(out) as f:
        data = json.load(f)
    os.remove(out)
    res = {}
    for b in data["benchmarks"]:
        # One repetition reports the run itself, more their median.
        wanted = "median" if reps > 1 else None
        if b.get("aggregate_name") != wanted:
            continue
        res[b["run_name"]] = b
    return res


def process_seconds(build, args, data, content=None):
    shutil.rmtree(data, ignore_errors=True)
    if content:
        args = args + ["--content-dir", content]
    t0 = time.perf_counter()
    p = subprocess.run([os.path.join(build, "stilts")] + args + ["--data-dir", data],
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, check=True,
                       preexec_fn=child_setup())
    return time.perf_counter() - t0, p.stdout.strip().splitlines()[-1]


def main():
    before, after = sys.argv[1], sys.argv[2]
    reps = int(sys.argv[sys.argv.index("--reps") + 1]) if "--reps" in sys.argv else 3
    def opt(name, default):
        return sys.argv[sys.argv.index(name) + 1] if name in sys.argv else default
    contents = {"before": opt("--before-content", os.path.join(ROOT, "content")),
                "after": opt("--after-content", os.path.join(ROOT, "content"))}
    # Content folders named on the command line are played by every run and
    # benchmark of that build; otherwise each build plays its own.
    given = {"before": "--before-content" in sys.argv, "after": "--after-content" in sys.argv}
    scratch = tempfile.mkdtemp(prefix="stilts-compare-")
    # Each build's 10,000-cube level is made from its own content (the format moves on).
    for k, content in contents.items():
        subprocess.run([os.path.join(ROOT, "scripts", "scale-content.sh"), "10000",
                        os.path.join(scratch, k + "10000"), content], check=True)
    data = os.path.join(scratch, "data")
    rows = []  # (figure, before, after, unit)
    builds = {"before": before, "after": after}
    # In-process benchmarks, build by build in turn.
    res = {k: {} for k in builds}
    for flt, prog in (("BM_LevelActivation", "bench_stilts"), ("BM_SceneLoad", "bench_stilts"),
                      ("BM_FrameVsPhysicsStep/interleaved:0", "bench_stilts"),
                      ("BM_GameStep", "bench_stilts"),
                      ("BM_FrameScaling", "bench_stilts"), ("BM_DrawFrame", "bench_render")):
        for k, b in builds.items():
            res[k].update(bench(b, prog, flt, reps, contents[k] if given[k] else None))

    def fig(k, name, key):
        b = res[k].get(name)
        return None if b is None else b[key]

    def row(label, name, key, unit, scale=1.0):
        rows.append((label, (fig("before", name, key) or 0) * scale,
                     (fig("after", name, key) or 0) * scale, unit))

    row("first frame, 1,000 cubes", "BM_LevelActivation/1000/iterations:3", "real_time", "ms")
    row("first frame, 10,000 cubes", "BM_LevelActivation/10000/iterations:3", "real_time", "ms")
    rows.append(("first frame 10,000 / 1,000", rows[-1][1] / rows[-2][1],
                 rows[-1][2] / rows[-2][2], "x"))
    row("scene load to first frame, largest level", "BM_SceneLoad", "real_time", "ms")
    fv = "BM_FrameVsPhysicsStep/interleaved:0/iterations:40"
    row("game per fixed step", fv, "game_step_us", "us")
    row("bare Bullet step of the world as the game leaves it", fv, "bullet_step_us", "us")
    row("game per fixed step / bare Bullet step", fv, "game_step_per_bullet_step", "x")
    # Carried columns asleep make the bare step of the same world cheaper too, so
    # the game is also held against the bare step of the world as the before
    # build leaves it, with every column cube simulated.
    gb = fig("before", fv, "bullet_step_us")
    if gb:
        rows.append(("game per fixed step / the before build's bare Bullet step",
                     (fig("before", fv, "game_step_us") or 0) / gb,
                     (fig("after", fv, "game_step_us") or 0) / gb, "x"))
    # The game alone (no bare steps in between), against Bullet's step inside its own.
    gs = "BM_GameStep/iterations:40"
    row("game per fixed step, the game alone", gs, "game_step_us", "us")
    row("Bullet's step inside it", gs, "bullet_in_step_us", "us")
    row("the game's own work per fixed step", gs, "own_work_per_step_us", "us")
    row("game per fixed step / Bullet's step inside it", gs, "game_step_per_bullet_in_step", "x")
    row("game frame / bare Bullet step (old figure)", fv, "frame_per_step", "x")
    row("allocations per frame (level 10)", fv, "allocs_per_frame", "")
    for n in (100, 1000, 10000):
        row("frame at %d cubes" % n, "BM_FrameScaling/%d/iterations:1500/manual_time" % n,
            "frame_us", "us")
        row("bot at %d cubes" % n, "BM_FrameScaling/%d/iterations:1500/manual_time" % n,
            "bot_us", "us")
    for n in (100, 1000, 10000):
        row("allocations per frame at %d cubes (bot too)" % n,
            "BM_FrameScaling/%d/iterations:1500/manual_time" % n, "allocs_per_frame", "")
    for n in (100, 10000):
        row("drawing a frame at %d cubes" % n, "BM_DrawFrame/%d/iterations:300/manual_time" % n,
            "real_time", "us")
    d100 = [r for r in rows if r[0] == "drawing a frame at 100 cubes"][0]
    d10k = [r for r in rows if r[0] == "drawing a frame at 10000 cubes"][0]
    rows.append(("drawing 10,000 / 100", d10k[1] / d100[1], d10k[2] / d100[2], "x"))
    b100 = [r for r in rows if r[0] == "bot at 100 cubes"][0]
    b10k = [r for r in rows if r[0] == "bot at 10000 cubes"][0]
    rows.append(("bot 10,000 / 100", b10k[1] / b100[1], b10k[2] / b100[2], "x"))

    # The whole program from outside, median of `reps` alternating runs.
    def outside(args, scaled=False):
        t = {k: [] for k in builds}
        line = {}
        for _ in range(reps):
            for k, b in builds.items():
                content = os.path.join(scratch, k + "10000") if scaled else (
                    contents[k] if given[k] else None)
                s, line[k] = process_seconds(b, args, data, content)
                t[k].append(s)
        return {k: statistics.median(v) for k, v in t.items()}, line

    ff1, _ = outside(["--headless", "--autoplay", "--level", "1", "--frames", "1"])
    ff10k, _ = outside(["--headless", "--autoplay", "--level", "1", "--frames", "1"], True)
    rows.append(("process to first frame, level 1", ff1["before"] * 1e3, ff1["after"] * 1e3, "ms"))
    rows.append(("process to first frame, 10,000 cubes", ff10k["before"] * 1e3,
                 ff10k["after"] * 1e3, "ms"))
    rows.append(("process first frame 10,000 cubes / level 1", ff10k["before"] / ff1["before"],
                 ff10k["after"] / ff1["after"], "x"))
    worst = {k: 1e9 for k in builds}
    for level in range(0, 11):
        t, line = outside(["--headless", "--autoplay", "--level", str(level)])
        frames = int(line["after"].split("frames=")[1].split()[0])
        fb = int(line["before"].split("frames=")[1].split()[0])
        xb, xa = fb / 60.0 / t["before"], frames / 60.0 / t["after"]
        worst["before"] = min(worst["before"], xb)
        worst["after"] = min(worst["after"], xa)
        same = "same line" if line["before"] == line["after"] else "LINE DIFFERS"
        rows.append(("whole run, level %d (x real time; %s)" % (level, same), xb, xa, "x"))
    rows.append(("whole run, slowest shipped level", worst["before"], worst["after"], "x"))
    shutil.rmtree(scratch, ignore_errors=True)

    print("| figure | before | after | after / before |")
    print("|---|---|---|---|")
    for label, b, a, unit in rows:
        ratio = "%.2f" % (a / b) if b else "-"
        print("| %s | %.3g %s | %.3g %s | %s |" % (label, b, unit, a, unit, ratio))


if __name__ == "__main__":
    main()
