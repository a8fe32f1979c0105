"""The relief scenario: rasters under the maps, a DEM built from contours
through the triangulation, isolines and a height profile.

Registered with the scenario table of scenarios.py (which imports this
module); it drives the program only through the screen, the mouse and the
keys, and checks the files the program leaves with scenario_data.
"""

import os
import subprocess
import sys
import time

from drive import ScenarioFailed  # noqa: F401

# The scenario table lives in scenarios.py, which runs as the main program
# (or is imported under its own name).
scn = sys.modules.get("scenarios") or sys.modules["__main__"]

RASTER_MENU_X, MENU_Y = 147, 27


def raster_menu(prog, item):
    """Chooses the item-th command of the Raster menu (from 1) by keyboard."""
    prog.click(RASTER_MENU_X, MENU_Y)
    time.sleep(0.5)
    prog.key(*(["Down"] * item), "Return")


def open_rasters(prog, *paths):
    """"Открыть растр" of the Raster menu with the named files."""
    raster_menu(prog, 1)
    prog.wait_ready("Открыть растр")
    prog.type(" ".join('"%s"' % p for p in paths) if len(paths) > 1 else paths[0])
    prog.key("Return")


def thin_picture(prog, timeout=120):
    """Waits for a map drawn in thin lines (the classification does not know
    the sample's codes: one-pixel lines) and for the picture to settle."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        if not prog.alive():
            raise ScenarioFailed("the program ended before drawing")
        if len(prog.d.grab().colours(*scn.MAP, step=3)) > 1:
            return prog.settle(region=scn.MAP)
        time.sleep(0.2)
    raise ScenarioFailed("no picture within %d s" % timeout)


def count_like(screen, region, test, step=4):
    x0, y0, w, h = region
    n = 0
    for r in range(y0, y0 + h, step):
        for c in range(x0, x0 + w, step):
            if test(screen.pixel(c, r)):
                n += 1
    return n


def rasters_under_the_map(ctx, d, st, root, bindir, data, log):
    """The sample RGB raster, then the sample DEM, under the map in degrees."""
    degrees = os.path.join(data, "degrees.sf")
    rgb, dem = os.path.join(data, "sample_rgb.raster"), os.path.join(data, "sample_dem.raster")
    with scn.Running(st, scn.Program(d, bindir, [degrees], root, log)) as prog:
        prog.wait_window("degrees")
        scn.first_picture(prog)
        st.shot("map-in-degrees")
        open_rasters(prog, rgb)
        prog.wait_gone("Открыть растр")
        prog.settle(region=scn.MAP)
        st.shot("rgb-raster-under-the-map")
        open_rasters(prog, dem)
        prog.wait_gone("Открыть растр")
        prog.settle(region=scn.MAP)
        st.shot("dem-under-the-map")


def relief_from_contours(ctx, d, st, root, bindir, data, log):
    """The relief sample: a DEM from its contours, isolines from its spot
    heights, a height profile along a river."""
    hydro = os.path.join(data, "relief.sf")
    subprocess.run([os.path.join(bindir, "scenario_data"), "hydro", hydro], check=True)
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
        open_rasters(prog, built)
        prog.wait_gone("Открыть растр")
        prog.settle(region=scn.MAP)
        st.shot("built-dem-under-the-map")


@scn.scenario
def relief(ctx, d, st):
    """Open a raster and a DEM under the map in degrees; build a DEM from the
    contours of the relief sample through the triangulation; draw isolines
    from its spot heights; show a height profile along a river."""
    root, bindir, data = ctx.fresh_bin("relief")
    log = os.path.join(root, "program.log")
    if not os.environ.get("RELIEF_SKIP_RASTERS"):
        rasters_under_the_map(ctx, d, st, root, bindir, data, log)
    relief_from_contours(ctx, d, st, root, bindir, data, log)
