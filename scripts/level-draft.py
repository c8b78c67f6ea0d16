#!/usr/bin/env python3
"""Drafts level tracks from a plan of ideas per level (a designer's aid).

    scripts/level-draft.py OUTDIR FIRST LAST

Writes OUTDIR/NN.track for each level of the plan in FIRST..LAST. The output
is a draft: play it with stilts-level-report, then edit the tracks by hand;
the committed content/levels/*.track files are the levels, not this script.
"""
import random
import sys

RUN = 5.0  # units a second at run speed
CHECK = 0.7
# Pairs a run may hold at most: columns much taller than this rest too high
# for the feet's ground checks once they have met a wall, so a level never
# asks for more.
MAXC = 14

# Level plan: (ideas taught or mixed, pressure 0..1, comment).
# Ideas: pick, mid (wall between the legs), out (walls on the outside),
# side (one lane), wide, water, turn, red/blue/green (obstacle stacks), full.
PLAN = {}


def plan(levels, ideas, pressure, note):
    for lv in levels:
        PLAN[lv] = (ideas, pressure, note)


def pressure(lv):
    # Up through the pack, a step at each tenth level, a breath after it.
    p = 0.1 + 0.6 * lv / 60
    if lv % 10 == 0:
        p += 0.15
    if lv % 10 == 1:
        p -= 0.05
    return min(1.0, p)


A = ["mid", "out", "side", "wide", "water", "turn", "red", "blue", "green", "full"]
plan([4], ["wide", "mid", "pick", "wide", "mid"], 0.1, "wide pick-ups: spread the legs to collect them")
plan([5], ["water", "mid", "out", "water"], 0.12, "water costs a pair at every step: come with pairs to spare")
plan([6], ["turn", "mid", "out", "turn", "side"], 0.15, "bends, and walls after them")
plan([7], ["red", "mid", "red", "out"], 0.17, "red cubes on the road are obstacles too")
plan([8], ["blue", "out", "blue", "mid", "water"], 0.18, "blue obstacle stacks")
plan([9], ["green", "full", "mid", "green", "out"], 0.2, "green stacks, and a wall across the whole road")
plan([10], ["zig", "water", "swap", "turn", "full", "zig"], 0.35, "everything so far, faster")
for lv in range(11, 61):
    if lv % 10 == 0:
        ideas = ["zig", "swap", "water", "turn", "full", "zig", "swap", "red", "blue", "green"]
        note = "a harder step: walls close together"
    elif lv % 10 == 1:
        ideas = ["zig", "mid", "out", "water", "swap", "wide"]
        note = "a breath after the step"
    else:
        k = lv % 10
        pairs = [["mid", "out"], ["side", "water"], ["turn", "zig"], ["red", "swap"],
                 ["blue", "full"], ["green", "zig"], ["swap", "water"], ["zig", "turn"]]
        ideas = pairs[(k - 2 + lv // 10) % len(pairs)] + ["zig", "swap"] + A[(lv * 3) % 10:(lv * 3) % 10 + 2]
        note = "mixing " + " and ".join(pairs[(k - 2 + lv // 10) % len(pairs)])
    plan([lv], ideas, pressure(lv), note)
plan([0], ["mid", "out", "water", "wide", "swap", "turn"], 0.3, "bonus layout, drawn at random once every level has been played")


class Track:
    def __init__(self, seed, pressure):
        self.r = random.Random(seed)
        self.lines = []
        self.c = 1  # pairs a perfect run holds
        self.len = 0.0
        self.p = pressure
        self.low = 99  # fewest pairs held before a hazard
        self.heading = 0  # quarter turns to the right of the first heading
        self.hazards = 0

    def road(self, n):
        n = round(n * 2) / 2
        if self.lines and self.lines[-1].startswith("road "):
            n += float(self.lines[-1].split()[1])
            self.lines.pop()
        self.lines.append("road %g" % n)
        self.len += 0

    def gap(self):
        # Room to change the legs: shorter as the pressure grows.
        self.road(self.r.choice([2.5, 3, 3.5]) - 1.0 * self.p)

    def add(self, line, length):
        self.lines.append(line)
        self.len += length
        w = line.split()
        if w[0] in ("wall", "water") or (w[0] == "stack" and w[1] != "yellow"):
            self.hazards += 1

    def pick(self, n, wide=False):
        n = min(n, MAXC - self.c)
        if n < 1:
            return
        self.gap()
        self.add("stack yellow %d%s" % (n, " wide" if wide else ""), 1 + 0.6 * n)
        self.c = min(MAXC, self.c + n)

    def wall(self, lane, h=None):
        if h is None:
            h = self.height()
        self.gap()
        colour = self.r.choice(["red", "blue", "green"])
        self.add("wall %s %d %s" % (colour, h, lane), 2)
        self.low = min(self.low, self.c)

    def height(self):
        # Tall enough that a run which missed pick-ups cannot pay for it.
        lo = 2 + int(3 * self.p)
        hi = max(lo, min(self.c - 1, 3 + int(9 * self.p)))
        return self.r.randint(lo, hi)

    def full(self, h):
        h = min(h, self.c - 2)
        if h < 1:
            return
        self.gap()
        self.add("wall %s %d full" % (self.r.choice(["red", "blue", "green"]), h), 2)
        self.c -= h

    def water(self, length):
        cost = 2 * max(0, int((length - 0.5) / CHECK + 1e-4))
        if self.c - cost < 3:
            return
        self.gap()
        self.road(0.5)
        self.add("water %g" % length, length)
        self.road(1)
        self.c -= cost

    def turn(self):
        # Never more than a quarter turn off the first heading, so that the
        # track cannot come back across itself.
        self.gap()
        if self.heading == 0:
            d = self.r.choice([-1, 1])
        else:
            d = -self.heading
        self.heading += d
        self.add("turn %s" % ("right" if d > 0 else "left"), 7.2)
        self.road(2)

    def ostack(self, colour, n, wide):
        self.gap()
        self.add("stack %s %d%s" % (colour, n, " wide" if wide else ""), 1 + 0.6 * n)

    def total(self):
        t = 0.0
        for l in self.lines:
            w = l.split()
            if w[0] == "road":
                t += float(w[1])
        return self.len + t


def beat(t, idea):
    r = t.r
    if idea == "pick":
        t.pick(r.randint(2, 4), r.random() < 0.3)
    elif idea == "mid":
        t.pick(r.randint(2, 3), True)
        t.wall("middle")
    elif idea == "out":
        t.pick(r.randint(2, 3))
        t.wall("outside")
    elif idea == "side":
        t.wall(r.choice(["left", "right"]))
        if r.random() < 0.5:
            t.pick(2)
    elif idea == "wide":
        t.pick(r.randint(2, 4), True)
    elif idea == "water":
        t.pick(r.randint(3, 4), r.random() < 0.5)
        # Lengths just past a whole number of checks, so that the checks
        # over the water are the same whatever their phase.
        t.water(r.choice([1.25, 1.95, 2.65]))
    elif idea == "turn":
        t.turn()
        t.pick(2, r.random() < 0.5)
    elif idea in ("red", "blue", "green"):
        wide = r.random() < 0.5
        t.ostack(idea, r.randint(2, 4), wide)
        t.pick(r.randint(2, 3), not wide)
    elif idea == "full":
        t.pick(r.randint(3, 4))
        t.full(r.randint(1, 2 + int(2 * t.p)))
    elif idea == "zig":
        # Walls that change sides quickly.
        for k in range(2 + int(2 * t.p)):
            t.wall("middle" if k % 2 == 0 else r.choice(["outside", "left", "right"]))
    elif idea == "swap":
        # A wide pick-up right before an outside wall, or the reverse.
        if r.random() < 0.5:
            t.pick(r.randint(2, 3), True)
            t.wall("outside")
        else:
            t.pick(r.randint(2, 3))
            t.wall("middle")


def hazards_for(level):
    h = 9 + 0.22 * level
    if level % 10 == 0:
        h += 6
    return int(h)


def draft(level, seconds, offset=0):
    ideas, pressure, note = PLAN[level]
    want = hazards_for(level) if level > 3 else 0
    for attempt in range(200):
        t = Track(level * 1000 + attempt + offset * 7919, pressure)
        t.lines.append("road 5")
        t.pick(3)
        t.pick(2, True)
        target = RUN * seconds
        order = list(ideas)
        i = 0
        while t.total() + 6 + 14 < target or t.hazards < want:
            beat(t, order[i % len(order)] if i < len(order) else t.r.choice(order))
            i += 1
            if t.c < 4:
                t.pick(4, t.r.random() < 0.5)
        t.gap()
        if t.c >= 6 and t.total() + 6 + 14 < RUN * 37:
            break
    t.road(3)
    reach = min(t.c, 20)
    steps = max(reach + 2, 12)
    two = max(2, round(reach * 0.6))
    # Water's checks fall at a phase the player does not choose.
    slack = 2 if any(l.startswith("water") for l in t.lines) else 1
    two = max(2, round(reach * 0.55))
    three = max(two + 1, reach - slack)
    out = ["# Level %d: %s" % (level, note), "stars %d %d" % (two, three)]
    out += t.lines
    out.append("finish %d" % steps)
    return "\n".join(out) + "\n"


if __name__ == "__main__":
    outdir, first, last = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    offset = int(sys.argv[4]) if len(sys.argv) > 4 else 0
    for lv in range(first, last + 1):
        if lv in PLAN:
            secs = 26 + 6 * PLAN[lv][1]
            with open("%s/%02d.track" % (outdir, lv), "w") as f:
                f.write(draft(lv, secs, offset))
