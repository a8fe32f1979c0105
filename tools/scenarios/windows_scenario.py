"""The windows of the map window behaving as a person expects of a desktop
program, on the sample sheet: "Тест" leaves the picture as it was and
returns at once; the key summary (F1) shows its lines whole and closes with
Esc; Esc after a measurement takes its lengths from the status bar at once;
the vertex read-out of an edited line is shown whole; the palette opens
clear of the top of the sheet; "Утилиты" minimise alone and "Ut" brings
them back; a search that finds nothing says so.

Registered with the scenario table of scenarios.py (which imports this
module); it drives the program only through the screen, the mouse and the
keys.
"""

import os
import re
import shutil
import time

import scenarios as scn

TEST_X = 863  # "Тест"
DISTANCE_X = 98  # "L", "Расстояние"
FIND_X = 572  # "?", "Поиск"
# The status bar's text rows; its panel "Гаусс" (2), and where the last
# panel ("Edit") ended when it kept its own width.
STATUS_ROWS = (1175, 1200)
PANEL_2 = (195, 410)
LAST_PANEL_OLD_END = 1010
# The top rows of the sample sheet as ./run.sh shows it (its north-west
# corner at the surface's top left; it reaches x = 915).
SHEET_TOP = (10, 80, 905, 120)


def inked(screen, x0, x1, rows=STATUS_ROWS):
    return sum(1 for x in range(x0, x1) for y in range(*rows) if max(screen.pixel(x, y)) < 110)


def wm_state(prog, wid):
    out = prog.d.x("xprop", "-id", str(wid), "WM_STATE").decode()
    m = re.search(r"window state: (\w+)", out)
    return m.group(1) if m else ""


def overlaps(a, b):
    ax, ay, aw, ah = a
    bx, by, bw, bh = b
    return ax < bx + bw and bx < ax + aw and ay < by + bh and by < ay + ah


@scn.scenario
def windows_behave(ctx, d, st):
    """The sample sheet as ./run.sh opens it, and the windows of the map
    window used as a person uses them."""
    root, bindir, data = ctx.fresh_bin("windows_behave")
    # The key summary lies next to the program, where ./run.sh starts it.
    shutil.copy2(os.path.join(ctx.build, "bin", "Hot_Keys.txt"), bindir)
    sheet, legend = os.path.join(data, "sample_sheet.sf"), os.path.join(data, "legend.sf")
    log = os.path.join(root, "program.log")
    with scn.Running(st, scn.Program(d, bindir, [sheet, legend], bindir, log)) as prog:
        main = prog.wait_window("sample_sheet")
        scn.first_picture(prog)
        picture = scn.map_pixels(prog)
        st.shot("sample-sheet")

        # "Тест": the picture stays where it was, and the program answers
        # at once (the next button is taken straight away).
        t0 = time.time()
        prog.click(TEST_X, scn.TOOLBAR_Y, wait=0)
        prog.key("F1", wait=0)
        prog.wait_window("Краткая документация")
        took = time.time() - t0
        st.note("\"Тест\" and the key summary after it: %.2f s" % took)
        st.check(took < 1.5, "\"Тест\" returns at once (%.2f s to the next window)" % took)

        # F1: every line whole in a fixed-pitch type; Esc closes it.
        keys = prog.wait_ready("Краткая документация")
        _, _, kw, kh = prog.origin(keys)
        st.shot("key-summary")
        st.check(kw > 700, "the key summary is as wide as its longest line (%d px)" % kw)
        prog.key("Escape")
        prog.wait_gone("Краткая документация")
        st.check(scn.map_pixels(prog) == picture, "after \"Тест\" the picture is the one before")

        # Distance: Esc takes the lengths away at once, the mouse still.
        prog.click(DISTANCE_X, scn.TOOLBAR_Y)
        for p in [(300, 300), (500, 400)]:
            prog.move(*p)
            prog.click(*p)
        prog.move(600, 600)
        time.sleep(0.5)
        measured = prog.d.grab()
        st.shot("measuring")
        prog.key("Escape")
        time.sleep(0.5)
        after = prog.d.grab()
        st.shot("measure-given-up")
        st.check(inked(after, *PANEL_2) < inked(measured, *PANEL_2),
                 "Esc takes the measured lengths from the status bar before the mouse moves")
        prog.click(scn.BUTTON["+"], scn.TOOLBAR_Y)

        # The palette opens clear of the top of the sheet.
        prog.click(scn.BUTTON["Ed"], scn.TOOLBAR_Y)
        pal = prog.wait_ready("Инструменты редактирования")
        px, py, pw, ph = prog.origin(pal)
        st.shot("palette")
        st.note("the palette at %d,%d, %dx%d" % (px, py, pw, ph))
        st.check(not overlaps((px, py - 30, pw, ph + 30), SHEET_TOP), "the palette covers no part of the sheet's top")

        # The vertex read-out of an edited line, whole in the last panel.
        scn.palette_tool(prog, (px, py), 40, 165)  # "Редакт."
        prog.click(694, 945)  # a contour by the settlement
        time.sleep(0.5)
        if prog.find("Выбор объекта"):
            prog.wait_ready("Выбор объекта")
            prog.key("Return")
            prog.wait_gone("Выбор объекта")
        prog.move(700, 500)
        time.sleep(0.3)
        prog.move(705, 505)
        time.sleep(0.5)
        s = prog.d.grab()
        st.shot("vertex-read-out")
        st.check(inked(s, LAST_PANEL_OLD_END, 1500) > 0, "the vertex read-out runs past the panel's old end, whole")
        prog.key("Escape")

        # "Утилиты" minimised alone; "Ut" brings them back.
        prog.click(scn.BUTTON["Ut"], scn.TOOLBAR_Y)
        utils = prog.wait_ready("Утилиты")
        prog.d.x("xdotool", "windowminimize", utils)
        time.sleep(1)
        st.shot("utilities-minimised")
        st.check(wm_state(prog, utils) == "Iconic", "the utilities window is minimised")
        st.check(wm_state(prog, main) == "Normal", "the map window stays open")
        st.check(wm_state(prog, pal) == "Normal", "the palette stays open")
        prog.click(scn.BUTTON["Ut"], scn.TOOLBAR_Y)
        time.sleep(1)
        st.check(wm_state(prog, utils) == "Normal", "\"Ut\" brings the utilities window back")
        prog.wait_ready("Утилиты")
        st.shot("utilities-back")
        prog.key("alt+F4")
        prog.wait_gone("Утилиты")

        # A search that finds nothing says so.
        prog.click(FIND_X, scn.TOOLBAR_Y)
        prog.wait_ready("^Поиск$")
        prog.type("zzzz")
        prog.key("Return")
        prog.wait_gone("^Поиск$")
        msg = prog.wait_ready("^Landscribe$", timeout=30)
        st.shot("nothing-found")
        st.check(msg is not None, "the search that found nothing says so")
        prog.key("Return")
        prog.wait_gone("^Landscribe$")
