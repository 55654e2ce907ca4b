"""How often a callgrind dump saw functions whose name contains a text being called."""
import re


def calls(path, name):
    ids, total, pending = set(), 0, False
    with open(path) as profile:
        for line in profile:
            m = re.match(r"c?fn=\((\d+)\)(?: (.*))?", line)
            if m:
                if m.group(2) and name in m.group(2):
                    ids.add(m.group(1))
                pending = line.startswith("cfn=") and m.group(1) in ids
                continue
            if pending and line.startswith("calls="):
                total += int(line.split("=")[1].split()[0])
                pending = False
    return total
