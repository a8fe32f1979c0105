"""Tidying the folder one works in: the sample sheet open with a line drawn
and not saved; the program's own "Ut", "Файлы и каталоги", the masks as
they stand: "Переместить файлы" from the folder above the sample folder
into a new one, then "Удалить файлы" over the sample folder. The other maps
of the folder go; the sheet, its work copies and its journal stay, each
report names the sheet, and "Зап." then writes the line into it.

Registered with the scenario table of scenarios.py (which imports this
module); it drives the program only through the screen, the mouse and the
keys.
"""

import os
import time

import scenarios as scn
from discard_scenario import file_set, save_from_toolbar, work_copies
from save_prompt_scenario import ISOLINE

# The title of the program's message boxes.
MESSAGE = "^Landscribe$"
# In the utilities window's client area, on the tab " Файлы и каталоги ":
# the edits of the folders and the buttons.
READ_DIR = (297, 83)
WRITE_DIR = (297, 127)
MOVE_BUTTON = (339, 177)
DELETE_BUTTON = (339, 209)


def files_tab(prog):
    """Opens "Утилиты" with "Ut" at its tab " Файлы и каталоги ", the
    ninth; the window's origin."""
    return scn.utils_tab(prog, 9)


def set_folder(prog, origin, edit, folder):
    prog.click(origin[0] + edit[0], origin[1] + edit[1])
    prog.key("ctrl+a")
    prog.type(folder)


def report(prog, st, origin, button, what):
    """Presses a button of the tab and takes the report it shows (a
    screenshot of it), then closes it."""
    prog.click(origin[0] + button[0], origin[1] + button[1])
    prog.wait_ready(MESSAGE)
    st.shot(what)
    prog.key("Return")
    time.sleep(1)


@scn.scenario
def tidy_own_folder(ctx, d, st):
    root, bindir, data = ctx.fresh_bin("tidy_own_folder")
    sheet = os.path.join(data, "sample_sheet.sf")
    legend = os.path.join(data, "legend.sf")
    before = ctx.summary(bindir, sheet)[sheet]
    st.check(before is not None and len(before) > 0, "the sample sheet reads back (%d objects)" % len(before or []))
    moved = os.path.join(root, "moved")
    with scn.Running(st, scn.Program(d, bindir, [sheet], root, os.path.join(root, "program.log"))) as prog:
        prog.wait_window(r"sample_sheet")
        scn.first_picture(prog)
        scn.draw_line(prog, "21100000", ISOLINE)
        st.shot("line-drawn")
        opened = file_set(sheet)
        copies = {f: open(os.path.join(data, f), "rb").read() for f in work_copies(data)}
        st.check(len(copies) == 3, "the sheet is open on its work copies (%s)" % sorted(copies))

        origin = files_tab(prog)
        st.shot("files-and-folders")
        set_folder(prog, origin, READ_DIR, root)
        set_folder(prog, origin, WRITE_DIR, moved)
        # The write folder is made on the question.
        prog.click(origin[0] + MOVE_BUTTON[0], origin[1] + MOVE_BUTTON[1])
        prog.wait_ready(MESSAGE)
        prog.key("Return")
        prog.wait_ready(MESSAGE)
        st.shot("moved")
        prog.key("Return")
        time.sleep(1)
        st.check(os.path.exists(os.path.join(moved, "legend.sf")), "the legend, open nowhere, is moved")
        st.check(not os.path.exists(os.path.join(moved, "sample_sheet.sf")), "the open sheet is not moved")
        st.check(file_set(sheet) == opened, "the sheet's own files stay as they were")

        set_folder(prog, origin, READ_DIR, data)
        # A map of the folder open nowhere, put back there for the deletion.
        for ext in (".sf", ".mf", ".hf"):
            os.rename(os.path.join(moved, "legend" + ext), os.path.splitext(legend)[0] + ext)
        report(prog, st, origin, DELETE_BUTTON, "deleted")
        st.check(not os.path.exists(legend), "the legend, open nowhere, is deleted")
        st.check(file_set(sheet) == opened, "the sheet's own files stay as they were")
        now = {f: open(os.path.join(data, f), "rb").read() for f in work_copies(data)}
        st.check(now == copies, "the sheet's work copies stay byte for byte (%s)" % sorted(now))
        prog.key("alt+F4")
        prog.wait_gone(scn.UTILS)

        save_from_toolbar(prog, st, sheet, opened, "saved")
        scn.quit_from_menu(prog)
        st.check(prog.wait_exit(60), "the program quits from the File menu: nothing is left to save")
    after = ctx.summary(bindir, sheet)[sheet]
    new = [o for o in after or [] if o[0] > max(b[0] for b in before)]
    st.check(any(o[1] == "21100000" and o[2] == 2 and o[4] == len(ISOLINE) for o in new),
             "the sheet's files hold the line drawn")
