#!/usr/bin/env python3
"""Fails when a file under src/ includes a header of a higher layer, or a
project header without its layer's path.

The layers, lowest first: engine/model, engine/script, engine/database,
engine/exec, engine/compare, app; app/ui and cli stand on app, side by side.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SRC = os.path.join(ROOT, "src")
RANK = {
    "engine/model": 0,
    "engine/script": 1,
    "engine/database": 2,
    "engine/exec": 3,
    "engine/compare": 4,
    "app": 5,
    "app/ui": 6,
    "cli": 6,
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def layer_of(rel):
    folder = os.path.dirname(rel)
    return folder if folder in RANK else None


def main():
    headers = {}
    for d, _, files in os.walk(SRC):
        for f in files:
            if f.endswith(".h"):
                headers.setdefault(f, os.path.relpath(os.path.join(d, f), SRC))
    faults = []
    for d, _, files in os.walk(SRC):
        for f in files:
            if not f.endswith((".h", ".cpp")):
                continue
            rel = os.path.relpath(os.path.join(d, f), SRC)
            mine = layer_of(rel)
            if mine is None:
                faults.append(f"src/{rel}: in no layer")
                continue
            with open(os.path.join(SRC, rel), encoding="utf-8", errors="replace") as text:
                body = text.read()
            for number, line in enumerate(body.splitlines(), 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                name = m.group(1)
                if "/" not in name:
                    if name in headers:
                        faults.append(f"src/{rel}:{number}: include \"{headers[name]}\", not \"{name}\"")
                    continue
                theirs = layer_of(name)
                if theirs is None:
                    continue
                if RANK[theirs] > RANK[mine] or (RANK[theirs] == RANK[mine] and theirs != mine):
                    faults.append(f"src/{rel}:{number}: {mine} may not include {name} ({theirs} is not below it)")
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
