#!/usr/bin/env python3
"""Lists the calls whose result is cast away with (void) and no word of why.

    tools/check_void_casts.py [ROOT]   # exit status 1 when one is found

A routine that reports whether it worked is [[nodiscard]], and its callers
act on the result. Where a result truly does not matter (a best-effort
removal after a failure that is told anyway) the call may be cast to void,
but a comment on the same line or just above it (or above the run of such
casts it belongs to) must say why.
This lists every `(void)` cast of a call in geokern/, landscribe/ and
platform/ without one, as FILE:LINE: TEXT. Casts of plain names (an unused
parameter) are not calls and are not listed.

GCC does not report a dropped result of a virtual routine called through a
pointer or a reference when the routine is only [[nodiscard]]; it does when
the routine also carries gnu::warn_unused_result. So a virtual routine (or an
override) marked [[nodiscard]] is written [[nodiscard, gnu::warn_unused_result]],
and this lists every one that is not. That attribute is not silenced by a
plain (void) cast: such a result is discarded with (void)! and a comment.
.ci/run runs it.
"""
import pathlib
import re
import sys

FOLDERS = ("geokern", "landscribe", "platform")
SUFFIXES = {".cpp", ".cc", ".h", ".hpp"}

# "(void)" then an optional "!" (the idiom for warn_unused_result of the C
# library), a name with scopes and member steps, and the call's "(".
VOID_CALL = re.compile(r"\(\s*void\s*\)\s*!?\s*(?:::)?[A-Za-z_]\w*(?:\s*(?:::|\.|->)\s*~?[A-Za-z_]\w*)*\s*(?:<[^;()]*>)?\s*\(")


def strip_strings(line):
    """The line without the insides of its string and character literals."""
    return re.sub(r'"(?:\\.|[^"\\])*"|\'(?:\\.|[^\'\\])*\'', '""', line)


def has_comment(code):
    return "//" in code or "/*" in code


def is_comment_line(code):
    s = code.strip()
    return s.startswith("//") or s.startswith("/*") or s.startswith("*")


def unexplained(path):
    lines = path.read_bytes().decode("utf-8", errors="replace").splitlines()
    found = []
    for i, raw in enumerate(lines):
        code = strip_strings(raw)
        m = VOID_CALL.search(code)
        if m is None:
            continue
        # Inside a comment already: not code.
        before = code[: m.start()]
        if "//" in before or is_comment_line(code):
            continue
        if has_comment(code[m.end():]):
            continue
        # A comment just above a run of such casts speaks for the whole run.
        j = i - 1
        while j >= 0 and VOID_CALL.search(strip_strings(lines[j])) and not is_comment_line(strip_strings(lines[j])):
            j -= 1
        if j >= 0 and is_comment_line(strip_strings(lines[j])):
            continue
        found.append((i + 1, raw.strip()))
    return found


BARE_VIRTUAL = re.compile(r"\[\[nodiscard\]\][^;{]*\b(?:virtual\b|override\b)|\bvirtual\b[^;{(]*\[\[nodiscard\]\]")


def bare_virtuals(path):
    lines = path.read_bytes().decode("utf-8", errors="replace").splitlines()
    found = []
    for i, raw in enumerate(lines):
        code = strip_strings(raw)
        if is_comment_line(code):
            continue
        if BARE_VIRTUAL.search(code.split("//")[0]):
            found.append((i + 1, raw.strip()))
    return found


def main(argv):
    root = pathlib.Path(argv[1]) if len(argv) > 1 else pathlib.Path(__file__).resolve().parent.parent
    count = bare = 0
    for folder in FOLDERS:
        base = root / folder
        if not base.is_dir():
            continue
        for path in sorted(base.rglob("*")):
            if path.suffix not in SUFFIXES or not path.is_file():
                continue
            for line, text in unexplained(path):
                print(f"{path.relative_to(root)}:{line}: {text}")
                count += 1
            for line, text in bare_virtuals(path):
                print(f"{path.relative_to(root)}:{line}: {text}")
                bare += 1
    if count:
        print(f"{count} (void) cast(s) of a call without a comment saying why", file=sys.stderr)
    if bare:
        print(f"{bare} virtual routine(s) marked [[nodiscard]] without gnu::warn_unused_result", file=sys.stderr)
    return 1 if count or bare else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
