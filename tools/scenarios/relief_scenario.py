"""The relief scenario: a DEM built from contours through the
triangulation, shown under the map, isolines and a height profile (the
sample rasters under the sample sheet are the raster scenario's).

Registered with the scenario table of scenarios.py (which imports this
module); it drives the program only through the screen, the mouse and the
keys, and checks the files the program leaves with scenario_data.
"""

import os
import subprocess
import time

import scenarios as scn

RASTER_MENU_X, MENU_Y = 147, 27
ISOLINE_CODE = "21210000"
# A river of the relief sample on the screen with the whole map in view.
RIVER_X = 315
# The sample classification's colour of water courses.
RIVER = (0, 128, 208)


def raster_menu(prog, item):
    """Chooses the item-th command of the Raster menu (from 1) by keyboard."""
    prog.click(RASTER_MENU_X, MENU_Y)
    time.sleep(0.5)
    prog.key(*(["Down"] * item), "Return")


def open_raster(prog, path):
    """"Открыть растр" of the Raster menu with the named file (each opening
    replaces the rasters open before)."""
    raster_menu(prog, 1)
    scn.open_file_dialog(prog, path, "Открыть растр")
    prog.wait_gone("Открыть растр")


def thin_picture(prog):
    """Waits for the map drawn in its thin lines (rivers and contours one
    pixel wide) and for the picture to settle."""
    scn.first_picture(prog, timeout=120, step=3, min_colours=2, quiet=2)


def clear_point_on_line(screen, near_x, y0, y1, margin=10):
    """A point on the vertical river drawn near column near_x with nothing
    else drawn within margin pixels (only the map's background beside the
    river's column): the river's column is the one of most river pixels;
    None when there is no such point."""
    best, col = 0, None
    for c in range(near_x - 6, near_x + 7):
        n = sum(1 for r in range(y0, y1) if screen.pixel(c, r) == RIVER)
        if n > best:
            best, col = n, c
    if col is None:
        return None
    seen = screen.colours(*scn.MAP, step=8)
    background = max(seen, key=seen.get)
    for r in range(y0 + margin, y1 - margin, 4):
        if all(screen.pixel(col, rr) == RIVER for rr in range(r - margin, r + margin + 1)) and all(
                screen.pixel(c, rr) == background for rr in range(r - margin, r + margin + 1)
                for c in range(col - margin, col + margin + 1) if abs(c - col) > 1):
            return col, r
    return None


def profile_against_relief(bindir, path):
    """(points, worst, heights) of a profile saved as text: its vertices'
    count, the worst difference in metres of their heights from the
    analytic relief (-1 without vertices) and the heights as text."""
    out = subprocess.run([os.path.join(bindir, "scenario_data"), "hydroprofile", path],
                         stdout=subprocess.PIPE).stdout.decode().split()
    return int(out[2]), float(out[4]), out[8]


def relief_from_contours(ctx, d, st, root, bindir, data, log):
    """The relief sample: a DEM from its contours, shown under the map; a
    height profile along a river, triangulated both ways; isolines from its
    spot heights."""
    hydro = os.path.join(data, "relief.sf")
    # Seven vertices a river link (the hydrography scenario takes denser
    # rivers): the profile's checks below hold the triangulated heights at
    # these vertices against the analytic relief.
    subprocess.run([os.path.join(bindir, "scenario_data"), "hydro", hydro, "7"], check=True)
    with scn.Running(st, scn.Program(d, bindir, [hydro], root, log)) as prog:
        prog.wait_window("relief")
        thin_picture(prog)
        st.shot("relief-sample")
        prog.move(800, 600)
        prog.key("w")
        w = prog.wait_ready("Утилиты растра")
        x, y, _, _ = prog.origin(w)
        prog.click(x + 628, y + 12)
        prog.click(x + 218, y + 101)
        w = prog.wait_ready("Параметры растра")
        px, py, _, _ = prog.origin(w)
        st.shot("raster-parameters")
        prog.click(px + 139, py + 277)  # OK
        prog.wait_gone("Параметры растра")
        t0 = time.time()
        prog.wait_ready("^Landscribe$", timeout=300)
        st.note("the DEM was built in %.1f s" % (time.time() - t0))
        st.shot("dem-built")
        prog.key("Return")
        prog.wait_gone("^Landscribe$")
        built = os.path.join(data, "relief.rlf")
        st.check(os.path.exists(built) and os.path.exists(os.path.join(data, "relief.corners")),
                 "the DEM relief.rlf is written with its georeference relief.corners")
        out = subprocess.run([os.path.join(bindir, "scenario_data"), "hydrodem", built], stdout=subprocess.PIPE,
                             check=True).stdout.decode().split()
        st.note(" ".join(out))
        cols, rows, nodes, defined = int(out[1]), int(out[2]), int(out[4]), int(out[6])
        median, p95 = float(out[8]), float(out[10])
        st.check(cols > 100 and rows > 100 and defined >= 0.95 * nodes,
                 "the DEM (%d x %d) has heights at %d of its %d nodes on the land" % (cols, rows, defined, nodes))
        # Linear triangles between contours 20 m apart: flat triangles on
        # ridges and valley floors miss the relief by up to about an
        # interval, the rest follows it closely.
        st.check(median <= 3 and p95 <= 20, "the DEM follows the analytic relief (median difference %.2f m, "
                 "95%% within %.2f m)" % (median, p95))
        prog.click(x + 400, y - 10)
        prog.key("alt+F4")
        prog.wait_gone("Утилиты растра")
        # The DEM just built, under the map it was built from.
        open_raster(prog, built)
        prog.settle(region=scn.MAP)
        st.shot("built-dem-under-the-map")

        # The height profile along a river, from the palette's profile tool:
        # the raster closed and the whole map in view, a point of the river
        # clear of every other object picked.
        raster_menu(prog, 7)
        time.sleep(0.5)
        prog.click(scn.BUTTON["All"], scn.TOOLBAR_Y)
        screen = prog.settle(region=scn.MAP)
        at = clear_point_on_line(screen, RIVER_X, 300, 1000)
        st.check(at is not None, "a point of the river lies clear of the other objects")
        pal = scn.palette(prog)
        prog.click(pal[0] + 120, pal[1] + 13)  # "Специальные"
        prog.click(pal[0] + 815, pal[1] + 48)  # "Профиль"
        prog.click(*at)
        w = prog.wait_ready("^ProfilForm$", timeout=120)
        st.shot("height-profile")
        px, py, pw, ph = prog.origin(w)
        s = prog.d.grab()
        green = [(c, r) for r in range(py, py + ph, 2) for c in range(px, px + pw, 2) if s.pixel(c, r) == (0, 128, 0)]
        st.check(len(green) > 100, "the profile window draws the profile in green (%d pixels)" % len(green))
        xs, ys = [g[0] for g in green], [g[1] for g in green]
        st.check(max(xs) - min(xs) > 0.7 * pw and max(ys) - min(ys) > 0.4 * ph,
                 "the profile along the river runs across the window and falls or rises over it")
        st.check(os.path.exists(os.path.join(data, "relief.edg")), "the triangulation is kept in relief.edg")
        # "Сохранить как текст" of the File menu: the profile's points on disk.
        text = os.path.join(data, "river_profile.txt")
        prog.click(px + 20, py + 10)
        time.sleep(0.5)
        prog.key("Down", "Return")
        scn.open_file_dialog(prog, text, "^(Save As|Сохранить как)$")
        prog.wait_gone("^(Save As|Сохранить как)$")
        time.sleep(0.5)
        points, worst, heights = profile_against_relief(bindir, text)
        st.check(points >= 5, "the profile is saved as text, one line per vertex of the river link (%d)" % points)
        st.note("profile heights %s" % heights.replace(",", ", "))
        # The river runs along a valley floor, where the linear triangles
        # between the tips of the V-shaped contours lie flat: within one
        # contour interval of the relief.
        st.check(worst <= 20, "every vertex of the profile lies within 20 m of the relief along the river "
                 "(worst %.2f m)" % worst)
        # "Спец. метод" and "Повторная триангуляция" of the Options menu: the
        # triangulation that avoids flat triangles, the profile again.
        profile_menu = (px + 65, py + 10)
        prog.click(*profile_menu)
        time.sleep(0.5)
        prog.key("Down", "Down", "Down", "Return")
        prog.click(*profile_menu)
        time.sleep(0.5)
        prog.key("Down", "Down", "Down", "Down", "Return")
        time.sleep(2)
        prog.settle()
        st.shot("height-profile-without-flat-triangles")
        prog.click(px + 20, py + 10)
        time.sleep(0.5)
        prog.key("Down", "Return")
        text2 = os.path.join(data, "river_profile_again.txt")
        scn.open_file_dialog(prog, text2, "^(Save As|Сохранить как)$")
        prog.wait_gone("^(Save As|Сохранить как)$")
        time.sleep(0.5)
        points2, worst2, heights2 = profile_against_relief(bindir, text2)
        st.note("profile heights, triangulated again without flat triangles: %s" % heights2.replace(",", ", "))
        st.check(points2 == points and 0 <= worst2 <= 1, "without flat triangles the profile follows the "
                 "river's fall to within 1 m at every vertex (worst %.2f m)" % worst2)
        prog.click(px + pw // 2, py + ph // 2)
        prog.key("alt+F4")
        prog.wait_gone("^ProfilForm$")

        # Isolines from the spot heights, from the utilities window.
        prog.click(scn.BUTTON["Ut"], scn.TOOLBAR_Y)
        w = prog.wait_ready("^Утилиты$")
        ux, uy, _, _ = prog.origin(w)
        prog.click(ux + 496, uy + 13)
        without = prog.settle(region=scn.MAP).region(*scn.MAP)
        prog.click(ux + 641, uy + 186)  # "Выполнить" of all the isolines
        scn.answer_questions(prog, st, ["^Утилиты$", "relief", "Инструменты редактирования"], "isolines")
        with_isolines = prog.settle(region=scn.MAP).region(*scn.MAP)
        st.shot("isolines")
        st.check(with_isolines != without, "the isolines are drawn on the map")
        prog.click(ux + 400, uy - 10)
        prog.key("alt+F4")
        prog.wait_gone("^Утилиты$")
        prog.settle(region=scn.MAP)
        st.shot("isolines-on-the-map")
        prog.click(scn.BUTTON["Зап."], scn.TOOLBAR_Y)
        time.sleep(1)
        out = subprocess.run([os.path.join(bindir, "scenario_data"), "hydroiso", hydro, ISOLINE_CODE],
                             stdout=subprocess.PIPE, check=True).stdout.decode().split()
        st.note(" ".join(out))
        count, levels, points, median, p95 = int(out[1]), out[3], int(out[5]), float(out[7]), float(out[9])
        st.check(count > 0 and points > 0, "the saved map holds %d isolines of code %s (%d vertices)"
                 % (count, ISOLINE_CODE, points))
        st.check(all(float(v) % 20 == 0 for v in levels.split(",")), "their levels are steps of 20 m (%s)" % levels)
        st.check(median <= 15, "they lie at their level on the analytic relief (median difference %.2f m, 95%% "
                 "within %.2f m)" % (median, p95))


@scn.scenario
def relief(ctx, d, st):
    """Build a DEM from the contours of the relief sample through the
    triangulation; show a height profile along a river; draw isolines from
    its spot heights."""
    root, bindir, data = ctx.fresh_bin("relief")
    log = os.path.join(root, "program.log")
    relief_from_contours(ctx, d, st, root, bindir, data, log)
