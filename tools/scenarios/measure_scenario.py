"""The map window as a cartographer meets it first: a distance measured by
three clicks and read in the status bar, a line begun off the sheets and
given up with Esc, and a height profile of a second map set drawn from its
own relief.

Registered with the scenario table of scenarios.py (which imports this
module); it drives the program only through the screen, the mouse and the
keys, and checks the files the program leaves with scenario_data.
"""

import os
import subprocess
import time

import relief_scenario as rs
import scenarios as scn

DISTANCE_X = 98  # "L", "Расстояние"
# The status bar's text rows and its panels "Гаусс" (2) and "Геодезия" (3)
# at the bottom of the maximised main window.
STATUS_ROWS = (1175, 1200)
PANEL_2 = (195, 410)
PANEL_3 = (415, 640)
# Off every sheet: right of the relief map, where the legend is not.
OFF_SHEET = (1150, 300, 300, 400)
RISE = 1000  # the second relief lies this much higher


def ink_columns(screen, x0, x1):
    """The columns of a status panel as tuples of dark (text) pixels."""
    return [tuple(max(screen.pixel(x, y)) < 110 for y in range(*STATUS_ROWS)) for x in range(x0, x1)]


def leading_glyphs(cols, runs=2):
    """The first `runs` runs of inked columns with the gaps between them."""
    start = next((i for i, c in enumerate(cols) if any(c)), None)
    if start is None:
        return None
    i, seen = start, 0
    while i < len(cols) and seen < runs:
        while i < len(cols) and any(cols[i]):
            i += 1
        seen += 1
        if seen < runs:
            while i < len(cols) and not any(cols[i]):
                i += 1
    return cols[start:i]


def panel_starts_like(screen, text_panel, reference_panel):
    """Whether the first two glyphs of one panel are drawn, pixel for
    pixel, somewhere in another: the status bar's own "L=" of its latitude
    and longitude panel ("B=...; L=...") is the reference that reads "L="."""
    glyphs = leading_glyphs(ink_columns(screen, *text_panel))
    ref = ink_columns(screen, *reference_panel)
    if not glyphs:
        return False
    n = len(glyphs)
    return any(ref[i:i + n] == glyphs for i in range(len(ref) - n + 1))


def river_profile(prog, st, pal, bindir, data, name, rise):
    """The profile tool on the river of the relief sample (the map's whole
    width in view); the profile saved as text and held against the relief
    raised by `rise`. Returns the worst difference in metres."""
    screen = prog.settle(region=scn.MAP)
    at = rs.clear_point_on_line(screen, rs.RIVER_X, 300, 1000)
    st.check(at is not None, "a point of the river lies clear of the other objects")
    prog.click(pal[0] + 120, pal[1] + 13)  # "Специальные"
    prog.click(pal[0] + 815, pal[1] + 48)  # "Профиль"
    prog.click(*at)
    w = prog.wait_ready("^ProfilForm$", timeout=120)
    st.shot(name)
    px, py, pw, ph = prog.origin(w)
    text = os.path.join(data, name + ".txt")
    prog.click(px + 20, py + 10)  # its File menu: "Сохранить как текст"
    time.sleep(0.5)
    prog.key("Down", "Return")
    scn.open_file_dialog(prog, text, "^(Save As|Сохранить как)$")
    prog.wait_gone("^(Save As|Сохранить как)$")
    time.sleep(0.5)
    out = subprocess.run([os.path.join(bindir, "scenario_data"), "hydroprofile", text, str(rise)],
                         stdout=subprocess.PIPE).stdout.decode().split()
    points, worst, heights = int(out[2]), float(out[4]), out[8]
    st.note("%s: %d points, heights %s" % (name, points, heights.replace(",", ", ")))
    st.check(points >= 5, "the profile is saved with a line per vertex of the river link (%d)" % points)
    prog.click(px + pw // 2, py + ph // 2)
    prog.key("alt+F4")
    prog.wait_gone("^ProfilForm$")
    return worst


@scn.scenario
def measure_lines_and_profiles(ctx, d, st):
    """Two maps open (the relief sample and the legend); a height profile
    along a river; a distance of three clicks read in the status bar; a line
    begun off the sheets refused and given up with Esc, then a line on the
    sheet; File → Open of a second map set whose relief lies 1000 m higher,
    and the profile along the same river from that relief."""
    root, bindir, data = ctx.fresh_bin("measure_lines_and_profiles")
    relief, higher = os.path.join(data, "relief.sf"), os.path.join(data, "higher.sf")
    tool = os.path.join(bindir, "scenario_data")
    subprocess.run([tool, "hydro", relief, "7"], check=True)
    subprocess.run([tool, "hydro", higher, "7", str(RISE)], check=True)
    log = os.path.join(root, "program.log")
    with scn.Running(st, scn.Program(d, bindir, [relief, os.path.join(data, "legend.sf")], root, log)) as prog:
        prog.wait_window("relief", timeout=120)
        rs.thin_picture(prog)
        st.shot("two-maps")
        pal = scn.palette(prog)

        # The profile along the river of the first set: its triangulation is
        # the one in memory afterwards.
        worst = river_profile(prog, st, pal, bindir, data, "first-profile", 0)
        st.check(worst <= 20, "the first profile follows the relief of the first map (worst %.2f m)" % worst)

        # "Расстояние": three clicks, the cursor moved on; the status bar's
        # panel of plane coordinates reads "L=" and the sums.
        s = prog.d.grab()
        st.check(not panel_starts_like(s, PANEL_2, PANEL_3), "before measuring the panel reads no \"L=\"")
        prog.click(DISTANCE_X, scn.TOOLBAR_Y)
        for p in [(900, 500), (1000, 500), (1000, 700)]:
            prog.move(*p)
            prog.click(*p)
        prog.move(1100, 700)
        time.sleep(0.5)
        s = prog.d.grab()
        st.shot("distance-three-clicks")
        st.check(panel_starts_like(s, PANEL_2, PANEL_3), "the status bar reads \"L=\" while measuring")
        measured = ink_columns(s, *PANEL_2)
        prog.move(1150, 800)
        time.sleep(0.5)
        st.check(ink_columns(prog.d.grab(), *PANEL_2) != measured, "the length follows the cursor")
        prog.click(1150, 800, button=3)

        # A line begun off every sheet: refused with a message, kept until
        # Esc gives it up; the next line starts afresh.
        scn.palette_tool(prog, pal, 40, 35)  # "Создать"
        before = scn.map_pixels(prog, OFF_SHEET)
        scn.draw(prog, [(1200, 400), (1350, 600)])
        msg = prog.wait_ready("^Landscribe$", timeout=30)
        st.shot("off-the-sheets-refused")
        st.check(msg is not None, "the right click on a line off the sheets is answered by a message")
        prog.key("Return")
        prog.wait_gone("^Landscribe$")
        st.check(scn.map_pixels(prog, OFF_SHEET) != before, "the refused line stays drawn")
        prog.move(1300, 500)
        prog.key("Escape")
        st.check(scn.map_pixels(prog, OFF_SHEET) == before, "Esc gives the line up")
        st.shot("given-up-with-esc")
        scn.draw(prog, [(700, 600), (800, 650)])
        scn.commit_with_code(prog, "10000009", 2)
        st.check(scn.map_pixels(prog, OFF_SHEET) == before, "the next line keeps nothing of the line given up")
        st.shot("line-on-the-sheet")

        # File → Open of the second set: the profile along the same river
        # comes from its own relief.
        scn.file_menu(prog, 1)
        scn.open_file_dialog(prog, higher)
        ask = prog.wait_ready("^Запись$", timeout=30)
        st.check(ask is not None, "the changed map is offered for saving")
        x, y, _, _ = prog.origin(ask)
        prog.click(x + 256, y + 60)  # "Не сохранять"
        prog.wait_window("higher", timeout=120)
        rs.thin_picture(prog)
        st.shot("second-set")
        worst = river_profile(prog, st, pal, bindir, data, "second-profile", RISE)
        st.check(worst <= 20, "the profile of the second set follows its own relief, 1000 m higher (worst %.2f m)"
                 % worst)
        st.check(os.path.exists(os.path.join(data, "higher.edg")), "the second map is triangulated for it")
