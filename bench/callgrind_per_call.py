#!/usr/bin/env python3
"""Instructions per cycle from a callgrind profile taken with --separate-threads=yes: the
inclusive cost of the render function in the thread that ran it, divided by its calls, plus
every instruction of the engine's tap thread over the same cycles; and the same without what
the test instruments themselves do (their render), the engine's own share.
   callgrind_per_call.py PROFILE_PREFIX"""
import glob
import subprocess
import sys

from callgrind_calls import calls

RENDER = "tessiro::AudioEngine::render("
TAP_LOOP = "tessiro::AudioEngine::Impl::tapLoop("
INSTRUMENT = "tessiro::SimInstrument::render("


def inclusive(path, name):
    out = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--threshold=100", path],
                         capture_output=True, text=True).stdout
    for line in out.splitlines():
        if name in line:
            return int(line.split()[0].replace(",", ""))
    return 0


render = cycles = taps = instruments = 0
for path in glob.glob(sys.argv[1] + "*"):
    cost = inclusive(path, RENDER)
    if cost:
        render += cost
        cycles += calls(path, RENDER)
        instruments += inclusive(path, INSTRUMENT)
    taps += inclusive(path, TAP_LOOP)
cycles = max(cycles, 1)
print(f"render {render // cycles} + tap thread {taps // cycles} instructions per cycle, "
      f"{(render - instruments) // cycles} of them outside the instruments ({cycles} cycles)")
