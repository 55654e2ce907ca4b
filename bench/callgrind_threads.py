#!/usr/bin/env python3
"""Instructions per render cycle from one callgrind dump taken with --separate-threads=yes: for
the thread that ran the engine's render, all its instructions but those in the plug-ins' own
shared objects (under an lv2 folder), and for every other thread but the main one its total.
   callgrind_threads.py DUMP_FILE..."""
import re
import subprocess
import sys

from callgrind_calls import calls

RENDER = "tessiro::AudioEngine::render("
PLUGIN_OBJECT = re.compile(r"\[[^\]]*/lv2/[^\]]*\]\s*$")


def self_costs(path):
    out = subprocess.run(["callgrind_annotate", "--threshold=100", path],
                         capture_output=True, text=True).stdout
    total = plugins = 0
    for line in out.splitlines():
        m = re.match(r"\s*([\d,]+)\s+(\(.*?\)\s+)?(.*)$", line)
        if not m:
            continue
        cost = int(m.group(1).replace(",", ""))
        if "PROGRAM TOTALS" in line:
            total = cost
        elif PLUGIN_OBJECT.search(line):
            plugins += cost
    return total, plugins


def thread_of(path):
    with open(path) as profile:
        for line in profile:
            if line.startswith("thread:"):
                return int(line.split(":")[1])
    return 0


cycles, render, others = 0, None, []
for path in sorted(sys.argv[1:]):
    total, plugins = self_costs(path)
    n = calls(path, RENDER)
    if n:
        cycles, render = n, (total, plugins)
    elif thread_of(path) != 1:
        others.append((thread_of(path), total))
if not cycles:
    sys.exit("no render cycles in the dump")
outside = (render[0] - render[1]) // cycles
rest = sum(t for _, t in others) // cycles
print(f"process thread {outside} outside the plug-ins (plug-ins {render[1] // cycles}) + "
      f"other threads {rest} = {outside + rest} instructions per cycle ({cycles} cycles)")
