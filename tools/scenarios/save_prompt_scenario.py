"""The save prompt "Запись" at the program's exit, as a new user meets it:
Esc on the prompt keeps the program and the unsaved edit, and "Сохранить"
afterwards puts the edit into the map's files; the hydrography basin run,
which writes its result under names of its own, leaves the map changed, so
that "Выйти" still asks, and "Не сохранять" leaves the map's files byte for
byte as they were.

Registered with the scenario table of scenarios.py (which imports this
module); it drives the program only through the screen, the mouse and the
keys.
"""

import os
import shutil
import time

import scenarios as scn
from discard_scenario import file_set, left_of_work_copies, work_copies

PROMPT, UTILS, DISCARD_BUTTON = scn.PROMPT, scn.UTILS, scn.DISCARD_BUTTON
# The prompt's "Сохранить" in its client area.
SAVE_BUTTON = (76, 60)
# Where the scenarios draw their lines on the map surface: on the legend
# clear of its cells, and an isoline on the sample sheet.
LINE = scn.LINE
ISOLINE = [(560, 900), (620, 980), (700, 920), (760, 960)]


quit_from_menu = scn.quit_from_menu


@scn.scenario
def escape_at_exit(ctx, d, st):
    """A line drawn into the legend map; "Выйти", Esc on "Запись": the
    program runs on with the line; "Выйти" again and "Сохранить": the line
    is in the map's files."""
    root, bindir, data = ctx.fresh_bin("escape_at_exit")
    legend = os.path.join(data, "legend.sf")
    before = ctx.summary(bindir, legend)[legend]
    st.check(before is not None and len(before) > 0, "the sample legend reads back (%d objects)" % len(before or []))
    opened = file_set(legend)
    log = os.path.join(root, "program.log")
    with scn.Running(st, scn.Program(d, bindir, [legend], root, log)) as prog:
        prog.wait_window("legend")
        scn.first_picture(prog)
        scn.draw_line(prog, "10000009", LINE)
        edited = scn.map_pixels(prog, scn.EDITS)
        st.shot("line-drawn")

        quit_from_menu(prog)
        prog.wait_ready(PROMPT)
        st.shot("save-prompt")
        prog.key("Escape")
        prog.wait_gone(PROMPT)
        time.sleep(1)
        st.shot("after-escape")
        st.check(prog.alive() and prog.find(r"legend") is not None, "after Esc the program is still running")
        st.check(scn.map_pixels(prog, scn.EDITS) == edited, "after Esc the line is still drawn")
        st.check(file_set(legend) == opened, "after Esc the map's files are as they were opened")
        st.check(len(work_copies(data)) == 3, "the map is still open on its work copies (%s)" % work_copies(data))

        quit_from_menu(prog)
        ask = prog.wait_ready(PROMPT)
        x, y, _, _ = prog.origin(ask)
        prog.click(x + SAVE_BUTTON[0], y + SAVE_BUTTON[1])
        st.check(prog.wait_exit(60), "\"Сохранить\" saves and the program quits")
    after = ctx.summary(bindir, legend)[legend]
    new = [o for o in after or [] if o[0] > max(b[0] for b in before)]
    st.note("new objects in legend.sf: %s" % [(o[1], o[2], o[3], o[4]) for o in new])
    st.check(any(o[1] == "10000009" and o[2] == 2 and o[4] == len(LINE) for o in new),
             "the map's files hold the line drawn before Esc")
    st.check(left_of_work_copies(data) == [], "no work copy is left (%s)" % left_of_work_copies(data))


@scn.scenario
def hydro_then_quit(ctx, d, st):
    """An isoline drawn into a copy of the sample sheet; the basin run
    "Этапы 1+2+3" writes "…_hydro.sf" and names what it wrote; "Выйти"
    still asks "Запись", and "Не сохранять" leaves the copy's files byte for
    byte as they were."""
    root, bindir, data = ctx.fresh_bin("hydro_then_quit")
    sheet = os.path.join(data, "copy.sf")
    for ext in (".sf", ".mf", ".hf"):
        shutil.copy2(os.path.join(data, "sample_sheet" + ext), os.path.join(data, "copy" + ext))
    opened = file_set(sheet)
    log = os.path.join(root, "program.log")
    with scn.Running(st, scn.Program(d, bindir, [sheet], root, log)) as prog:
        prog.wait_window(r"copy\.sf")
        scn.first_picture(prog)
        scn.draw_line(prog, "21100000", ISOLINE)
        st.shot("isoline-drawn")

        x, y = scn.basin_tab(prog)
        prog.click(x + 259, y + 251)  # " (Этапы 1+2+3)  - полная интерполяция по трекам  "
        files = [os.path.join(data, "copy" + e) for e in (".txt", "_hydro.spi", "_hydro.sf", "_hydro.mf", "_hydro.hf")]
        st.check(scn.wait_for_files(prog, files, 600, "the basin run"),
                 "the run writes the report, the track list and copy_hydro.sf beside the map")
        seen = scn.answer_questions(prog, st, [UTILS, r"copy\.sf"], "basin-run", timeout=120)
        st.check(len(seen) == 1, "one message names the files the run wrote (%s)" % seen)
        st.check(file_set(sheet) == opened, "the run leaves the map's own files as they were")

        quit_from_menu(prog)
        ask = prog.wait_ready(PROMPT)
        st.check(ask is not None, "\"Выйти\" asks \"Запись\": the map is changed with respect to its own files")
        st.shot("save-prompt")
        x, y, _, _ = prog.origin(ask)
        prog.click(x + DISCARD_BUTTON[0], y + DISCARD_BUTTON[1])
        st.check(prog.wait_exit(60), "\"Не сохранять\" lets the program quit")
    st.check(file_set(sheet) == opened, "after \"Не сохранять\" copy.sf, .mf and .hf are byte for byte as opened")
    st.check(left_of_work_copies(data) == [], "no work copy is left (%s)" % left_of_work_copies(data))
