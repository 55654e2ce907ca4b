#!/usr/bin/env python3
"""Instructions per render cycle from one callgrind dump taken with --separate-threads=yes: for
the thread that ran the engine's render, all its instructions but what its calls into the
plug-ins' shared objects (under an lv2 folder) cost, and for every other thread but the main
one its total.
   callgrind_threads.py DUMP_FILE..."""
import re
import sys

from callgrind_calls import calls

RENDER = "tessiro::AudioEngine::render("
PLUGIN_OBJECT = re.compile(r"\[[^\]]*/lv2/[^\]]*\]\s*$")


def plugin_costs(path):
    """The thread's total and what its calls into the plug-ins' objects cost, inclusive: what a
    plug-in calls in turn (libm, say) is its own work, not the host's."""
    names, total, plugins = {}, 0, 0
    ob = cob = None
    into_plugin = False
    with open(path) as profile:
        for line in profile:
            if line.startswith("summary:"):
                total = int(line.split()[1])
                continue
            m = re.match(r"(c?ob)=\((\d+)\)(?: (.*))?", line)
            if m:
                if m.group(3):
                    names[m.group(2)] = m.group(3).strip()
                is_plugin = bool(PLUGIN_OBJECT.search("[" + names.get(m.group(2), "") + "]"))
                if m.group(1) == "ob":
                    ob = cob = is_plugin
                else:
                    cob = is_plugin
                continue
            if line.startswith("calls="):
                into_plugin = cob and not ob
                continue
            if into_plugin:
                plugins += int(line.split()[1])
                into_plugin = False
                cob = ob
            elif line.startswith(("fn=", "fl=", "fi=", "fe=")):
                cob = ob
    return total, plugins


def thread_of(path):
    with open(path) as profile:
        for line in profile:
            if line.startswith("thread:"):
                return int(line.split(":")[1])
    return 0


cycles, render, others = 0, None, []
for path in sorted(sys.argv[1:]):
    total, plugins = plugin_costs(path)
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
