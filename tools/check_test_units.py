#!/usr/bin/env python3
"""Lists the helper names that two test files compiled into one unit both define.

    tools/check_test_units.py BUILD [ROOT]   # exit status 1 when one is found

The sanitised test build compiles a test folder's files a few to a unit
(BUILD/tests/<program>_units/unit_N.cpp includes them). A file's own helpers
live in its unnamed namespace, and in a unit every later file sees them: the
same name with the same parameters stops the build, but with other
parameters it is an overload, and a call in the later file may quietly go to
the earlier file's helper. So no two files of a unit may define a function of
one name at file scope; this lists each such name as
UNIT: FIRST-FILE:LINE and SECOND-FILE:LINE NAME. A file's test cases, class
members and operators are not helpers and are not listed.
.ci/run runs it.
"""
import pathlib
import re
import sys

# A definition at file scope starts in the first column (the formatter does
# not indent inside namespaces): a return type, the name, its "(".
DEFINITION = re.compile(r"^(?!(?:return|if|for|while|switch|else|case|delete|new|namespace|using|class|struct|enum|typedef|template)\b)"
                        r"[A-Za-z_][\w:<>,\s\*&]*?[\s\*&](~?[A-Za-z_]\w*)\s*\(", re.M)
NOT_HELPERS = re.compile(r"^(?:TEST|TEST_F|TEST_P|TYPED_TEST|INSTANTIATE_\w+|MATCHER\w*|ACTION\w*|operator\w*|main)$")


def strip(text):
    """The text without comments and the insides of literals, lines kept."""
    text = re.sub(r"//[^\n]*", "", text)
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    text = re.sub(r'R"(\w*)\(.*?\)\1"', lambda m: '""' + "\n" * m.group(0).count("\n"), text, flags=re.S)
    return re.sub(r'"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', '""', text)


def helpers(path):
    """{name: line} of the functions the file defines at file scope."""
    text = strip(path.read_text(encoding="cp1251", errors="replace"))
    found = {}
    for m in DEFINITION.finditer(text):
        name = m.group(1)
        if NOT_HELPERS.match(name):
            continue
        # A definition, not a declaration or a call: its body opens before
        # any ";" after the parameter list.
        rest = text[m.end():]
        depth, i = 1, 0
        while i < len(rest) and depth:
            depth += {"(": 1, ")": -1}.get(rest[i], 0)
            i += 1
        tail = re.match(r"[^;{]*", rest[i:]).group(0)
        if i >= len(rest) or rest[i + len(tail):i + len(tail) + 1] != "{" or "=" in tail:
            continue
        found.setdefault(name, text.count("\n", 0, m.start()) + 1)
    return found


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    build = pathlib.Path(argv[1])
    root = pathlib.Path(argv[2]) if len(argv) > 2 else pathlib.Path(__file__).resolve().parent.parent
    units = sorted(build.glob("tests/*_units/unit_*.cpp"))
    clashes = 0
    for unit in units:
        files = re.findall(r'^#include "([^"]+)"', unit.read_text(), re.M)
        seen = {}
        for rel in files:
            for name, line in helpers(root / rel).items():
                if name in seen:
                    first, first_line = seen[name]
                    print(f"{unit.parent.name}/{unit.name}: {first}:{first_line} and {rel}:{line} {name}")
                    clashes += 1
                else:
                    seen[name] = (rel, line)
    if not units:
        print(f"no test units under {build}/tests", file=sys.stderr)
    return 1 if clashes else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
