#!/usr/bin/env python3
"""Counts the GoogleTest cases of a test run from the XML each program writes.

    tools/gtest_counts.py DIR          # prints the cases run, failed and skipped
    tools/gtest_counts.py --check DIR  # exit status 1 when a case was skipped
                                       # for anything but a machine limit

./test.sh runs the test programs with GTEST_OUTPUT=xml:DIR/, so each writes
DIR/<program>.xml, and prints the counts after CTest. .ci/run checks them: a
case skipped because a tool or library is missing is a comparison that did
not run, and must not pass as green.
"""
import pathlib
import sys
import xml.etree.ElementTree as ET

# The skips that say the machine cannot do the thing (not that something is
# missing from it). A skip's message must contain one of these.
MACHINE_LIMITS = (
    "no sparse files here",
)


def read_cases(path):
    # Failure messages may hold Windows-1251 bytes (the program's text), which
    # are no UTF-8: they are replaced, the counts need only the structure.
    text = path.read_bytes().decode("utf-8", errors="replace")
    root = ET.fromstring(text)
    for case in root.iter("testcase"):
        name = case.get("classname", "") + "." + case.get("name", "")
        skipped = case.find("skipped")
        yield {
            "name": name,
            "run": case.get("status") == "run",
            "skipped": case.get("result") == "skipped",
            "failed": case.find("failure") is not None,
            # The message attribute is "file:line\n<reason>".
            "reason": (skipped.get("message", "") if skipped is not None else "").split("\n", 1)[-1].strip(),
        }


def main(argv):
    check = "--check" in argv
    args = [a for a in argv if a != "--check"]
    if len(args) != 1:
        sys.stderr.write(__doc__)
        return 2
    results = pathlib.Path(args[0])
    files = sorted(results.glob("*.xml")) if results.is_dir() else []
    run = failed = skipped = disabled = 0
    skips = []
    unreadable = []
    for f in files:
        try:
            cases = list(read_cases(f))
        except ET.ParseError as e:
            unreadable.append(f"{f.name}: {e}")
            continue
        for c in cases:
            if not c["run"]:
                disabled += 1
            elif c["skipped"]:
                skipped += 1
                skips.append((f.stem, c["name"], c["reason"]))
            else:
                run += 1
                failed += c["failed"]
    missing = [s for s in skips if not any(m in s[2] for m in MACHINE_LIMITS)]
    if check:
        for program, name, reason in missing:
            print(f"skipped for something missing: {program} {name}: {reason or '(no reason given)'}")
        for u in unreadable:
            print(f"unreadable test results: {u}")
        return 1 if missing or unreadable else 0
    line = f"GoogleTest, {len(files)} programs: {run} cases run ({failed} failed), {skipped} skipped"
    if disabled:
        line += f", {disabled} disabled"
    print(line)
    for program, name, reason in skips:
        kind = "machine limit" if (program, name, reason) not in missing else "MISSING"
        print(f"  skipped ({kind}): {program} {name}: {reason or '(no reason given)'}")
    for u in unreadable:
        print(f"  unreadable test results: {u}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
