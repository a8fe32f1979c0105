"""Discarding changes: a map named on the command line is changed with the
palette, then closed from the File menu with "Не сохранять"; its three
files must be byte for byte as they were when the program opened them, and
no work copy may be left beside them.

Registered with the scenario table of scenarios.py (which imports this
module); it drives the program only through the screen, the mouse and the
keys.
"""

import hashlib
import os
import time

import scenarios as scn


def file_set(path):
    """{extension: sha256} of the map's .sf, .mf and .hf."""
    base = os.path.splitext(path)[0]
    out = {}
    for ext in (".sf", ".mf", ".hf"):
        with open(base + ext, "rb") as f:
            out[ext] = hashlib.sha256(f.read()).hexdigest()
    return out


def work_copies(folder):
    """The work copies of the maps open in the folder ("a$$$.sf", ".mf",
    ".hf"); the journal beside them, idle between commands, is none."""
    return sorted(f for f in os.listdir(folder) if "$$$" in f and not f.endswith(".keep~"))


def save_from_toolbar(prog, st, sheet, opened, what):
    """"Зап." on the toolbar, a map open on work copies whose own files
    were `opened` (file_set): the save is done when they change (the map
    itself is read only once the program has quit: until then it is its);
    a screenshot, and the save says nothing."""
    prog.click(scn.BUTTON["Зап."], scn.TOOLBAR_Y)
    deadline = time.time() + 60
    while file_set(sheet) == opened and time.time() < deadline:
        time.sleep(0.5)
    prog.settle()
    st.shot(what)
    st.check(file_set(sheet) != opened, "\"Зап.\" writes the map's files")
    title = os.path.basename(sheet)
    errors = [t for t in prog.windows().values() if not t.endswith(title)]
    st.check(errors == [], "the save says nothing (%s)" % errors)


def left_of_work_copies(folder):
    """Whatever of the work copies is in the folder, their journal included:
    nothing once the map is closed."""
    return sorted(f for f in os.listdir(folder) if "$$$" in f)


@scn.scenario
def discard_changes(ctx, d, st):
    root, bindir, data = ctx.fresh_bin("discard_changes")
    legend = os.path.join(data, "legend.sf")
    before = file_set(legend)
    objects = ctx.summary(bindir, legend)[legend]
    st.check(objects is not None and len(objects) > 0, "the sample legend reads back (%d objects)" % len(objects or []))
    log = os.path.join(root, "program.log")
    with scn.Running(st, scn.Program(d, bindir, [legend], root, log)) as prog:
        prog.wait_window("legend")
        scn.first_picture(prog)
        st.check(len(work_copies(data)) == 3, "the map is open on work copies (%s)" % work_copies(data))

        # A line drawn with the palette and taken with its code.
        scn.draw_line(prog)
        st.shot("changed")
        st.check(file_set(legend) == before, "while the map is changed, its own files are untouched")

        # File -> "Закрыть", answered "Не сохранять".
        scn.file_menu(prog, 4)
        ask = prog.wait_ready("^Запись$")
        st.shot("save-prompt")
        x, y, _, _ = prog.origin(ask)
        prog.click(x + 256, y + 60)  # "Не сохранять"
        prog.wait_gone("^Запись$")
        time.sleep(1)
        st.shot("closed")
        st.check(file_set(legend) == before, "after \"Не сохранять\" legend.sf, .mf and .hf are byte for byte as opened")
        st.check(left_of_work_copies(data) == [], "no work copy is left (%s)" % left_of_work_copies(data))
        prog.click(22, 27)
        time.sleep(0.5)
        prog.key("Up", "Return")
        st.check(prog.wait_exit(60), "the program quits from the File menu")
    after = ctx.summary(bindir, legend)[legend]
    st.check(after == objects, "the map reads back with the objects it had (%d)" % len(after or []))
