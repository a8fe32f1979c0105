"""A batch edit of the selected-objects window over a map of a million
objects, and the main window beneath it: a command of the raster menu asks
the person to wait for the running command and does nothing, and Esc in the
selected-objects window stops the edit with a status that counts what it
changed.

Registered with the scenario table of scenarios.py (which imports this
module); it drives the program only through the screen, the mouse and the
keys.
"""

import os
import subprocess
import time

import scenarios as scn

# On the page "Объекты" of the selected-objects window (client area): the
# points put into each interval by "Сглаживание кривыми Безье", and its
# "Выполнить".
OBJECTS_TAB = (550, 65)
BEZIER_POINTS = (734, 134)
BEZIER_RUN = (934, 206)
# The main window's "Растр" menu in the menu bar, and its item
# "Сформировать пирамиду".
RASTER_MENU = (146, 27)
PYRAMID_ITEM = (228, 136)


@scn.scenario
def busy_beneath_a_batch(ctx, d, st):
    """"Сглаживание кривыми Безье" at 200 points an interval over 1,000,000 objects; "Сформировать
    пирамиду" from the main window meanwhile says "Дождитесь окончания
    выполняемой команды"; Esc stops the edit; "Выйти" asks about the map and
    "Не сохранять" leaves its files as they were."""
    root, bindir, data = ctx.fresh_bin("busy_beneath_a_batch")
    big = os.path.join(data, "million.sf")
    subprocess.run([os.path.join(bindir, "scenario_data"), "big", "1000000", big], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    before = ctx.summary(bindir, big)[big]
    log = os.path.join(root, "program.log")
    with scn.Running(st, scn.Program(d, bindir, [big], root, log)) as prog:
        prog.wait_window("million", timeout=300)
        scn.first_picture(prog, timeout=600)
        prog.click(scn.BUTTON["SEL"], scn.TOOLBAR_Y)
        w = prog.wait_ready(scn.SEL_TITLE)
        x, y, _, _ = prog.origin(w)
        prog.click(x + OBJECTS_TAB[0], y + OBJECTS_TAB[1])
        prog.click(x + BEZIER_POINTS[0], y + BEZIER_POINTS[1])
        prog.key("ctrl+a")
        prog.type("200")
        prog.click(x + BEZIER_RUN[0], y + BEZIER_RUN[1])
        time.sleep(1)
        known = set(prog.windows().values())
        prog.click(*RASTER_MENU)
        time.sleep(0.5)
        prog.click(*PYRAMID_ITEM)
        deadline, told = time.time() + 20, []
        while time.time() < deadline and not told:
            told = [t for t in prog.windows().values() if t not in known]
            time.sleep(0.3)
        st.check(bool(told), "the raster command beneath the edit shows a message (%s)" % told)
        if told:
            prog.wait_ready(told[0])
            st.shot("wait-for-the-command")
            prog.key("Return")
        time.sleep(0.5)
        st.check(prog.find("Сформировать|Пирамид") is None, "no pyramid is being made")
        # Esc in the selected-objects window (clicked on its empty part).
        prog.click(x + 1000, y + 600)
        prog.key("Escape")
        time.sleep(2)
        st.shot("edit-stopped")
        prog.click(x + 1000, y + 600)
        prog.key("alt+F4")
        prog.wait_gone(scn.SEL_TITLE)
        scn.quit_discarding(prog, st)
    after = ctx.summary(bindir, big)[big]
    st.check(after == before, "the map's files are as they were (the edit was not saved)")
