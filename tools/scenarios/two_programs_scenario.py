"""Two programs on one map: the sample sheet is opened in a first program and
a line drawn into it, not saved; a second program started on the same sheet
from the same folder says that the map is open in another program, opens
nothing and quits; the first then saves, and the sheet's files hold the
line.

Registered with the scenario table of scenarios.py (which imports this
module); it drives the programs only through the screen, the mouse and the
keys.
"""

import os
import time

import scenarios as scn
from discard_scenario import file_set, left_of_work_copies, save_from_toolbar, work_copies
from save_prompt_scenario import ISOLINE


# The title of the program's message boxes (its main window without a map
# is "Map Viewer").
MESSAGE = "^Landscribe$"


@scn.scenario
def two_programs(ctx, d, st):
    root, bindir, data = ctx.fresh_bin("two_programs")
    sheet = os.path.join(data, "sample_sheet.sf")
    before = ctx.summary(bindir, sheet)[sheet]
    st.check(before is not None and len(before) > 0, "the sample sheet reads back (%d objects)" % len(before or []))
    opened = file_set(sheet)
    with scn.Running(st, scn.Program(d, bindir, [sheet], root, os.path.join(root, "first.log"))) as first:
        first.wait_window(r"sample_sheet")
        scn.first_picture(first)
        scn.draw_line(first, "21100000", ISOLINE)
        st.shot("line-drawn-in-the-first")
        copies = {f: open(os.path.join(data, f), "rb").read() for f in work_copies(data)}
        st.check(len(copies) == 3, "the first has the sheet open on its work copies (%s)" % sorted(copies))

        second = scn.Program(d, bindir, [sheet], root, os.path.join(root, "second.log"))
        with scn.Running(st, second):
            ask = second.wait_ready(MESSAGE)
            st.shot("the-second-says-the-map-is-in-use")
            titles = list(second.windows().values())
            st.check("Map Viewer" in titles, "the second program opens nothing: its main window names no map (%s)"
                     % titles)
            x, y, w, h = second.origin(ask)
            st.note("the second program's message: a window of %dx%d" % (w, h))
            second.key("Return")
            time.sleep(1)
            st.shot("the-second-without-a-map")
            scn.quit_from_menu(second)
            st.check(second.wait_exit(60), "the second program quits from the File menu without a question")
        now = {f: open(os.path.join(data, f), "rb").read() for f in work_copies(data)}
        st.check(now == copies, "the first one's work copies are byte for byte as they were (%s)" % sorted(now))
        st.check(file_set(sheet) == opened, "the sheet's own files are untouched so far")

        save_from_toolbar(first, st, sheet, opened, "saved-in-the-first")
        scn.quit_from_menu(first)
        st.check(first.wait_exit(60), "the first program quits from the File menu: nothing is left to save")
    after = ctx.summary(bindir, sheet)[sheet]
    new = [o for o in after or [] if o[0] > max(b[0] for b in before)]
    st.note("new objects in sample_sheet.sf: %s" % [(o[1], o[2], o[3], o[4]) for o in new])
    st.check(any(o[1] == "21100000" and o[2] == 2 and o[4] == len(ISOLINE) for o in new),
             "the sheet's files hold the line drawn in the first program")
    st.check(left_of_work_copies(data) == [], "no work copy is left (%s)" % left_of_work_copies(data))
    st.check(not [f for f in os.listdir(data) if f.endswith(".lock~")], "no lock file is left")
