#!/usr/bin/env python3
"""Copies the tree's files to a mirror whose C and C++ sources are
Windows-1251 (characters outside it, in comments, become '?'); a file whose
bytes did not change is left alone, so that the build stays incremental.
Usage: mirror.py SOURCE MIRROR (the file list comes from git)."""
import os
import subprocess
import sys

src, dst = sys.argv[1], sys.argv[2]
names = subprocess.run(["git", "ls-files", "--cached", "--others", "--exclude-standard", "-z"], cwd=src,
                       check=True, capture_output=True).stdout.split(b"\0")
for raw in names:
    name = raw.decode()
    if not name or name.startswith("build"):
        continue
    path = os.path.join(src, name)
    if not os.path.isfile(path):
        continue
    with open(path, "rb") as f:
        data = f.read()
    if name.endswith((".cpp", ".h", ".c", ".hpp")):
        data = data.decode("utf-8").encode("cp1251", errors="replace")
    out = os.path.join(dst, name)
    try:
        with open(out, "rb") as f:
            if f.read() == data:
                continue
    except OSError:
        pass
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with open(out + ".next", "wb") as f:
        f.write(data)
    os.replace(out + ".next", out)
open(os.path.join(dst, ".sources-cp1251"), "w").close()
