"""The sample rasters as a new user meets them: the sample sheet as
./run.sh opens it, the sample picture opened from the "Растр" menu lies
under the sheet at the sheet's place with the sheet's contours over it, and
once closed the picture has no raster; the picture in its palette's colours
likewise, and the sample DEM, closed from the raster window's own menu.

Registered with the scenario table of scenarios.py (which imports this
module); it drives the program only through the screen, the mouse and the
keys.
"""

import os
import shutil

import relief_scenario as rel
import scenarios as scn

GREY = (192, 192, 192)
RELIEF = (176, 88, 24)
RED = (255, 0, 0)
# The sample rasters' margin round the sheet's frame, in cells (500 m of
# 10 m cells).
MARGIN_CELLS = 50
# The whole map surface, up to its edges.
SURFACE = (0, 60, 1580, 1080)


def box_of(screen, region, test):
    """(left, top, right, bottom) of the pixels of a region passing test,
    row by row; None when there are none."""
    x0, y0, w, h = region
    left = top = right = bottom = None
    for r, row in enumerate(screen.rows(x0, y0, w, h)):
        hits = [c for c in range(w) if test(row[c * 3], row[c * 3 + 1], row[c * 3 + 2])]
        if not hits:
            continue
        y = y0 + r
        top = y if top is None else top
        bottom = y
        left = x0 + hits[0] if left is None else min(left, x0 + hits[0])
        right = x0 + hits[-1] if right is None else max(right, x0 + hits[-1])
    return None if top is None else (left, top, right, bottom)


def contour(r, g, b):
    return (r, g, b) == RELIEF


def foreign(screen, known, region=scn.MAP):
    """The share of a region's pixels (every second one) whose colours the
    picture known does not hold."""
    seen = screen.colours(*region, step=2)
    return sum(n for c, n in seen.items() if c not in known) / max(1, sum(seen.values()))


@scn.scenario
def sample_rasters(ctx, d, st):
    """./run.sh's sample sheet; "Растр" -> "Открыть растр" with the sample
    picture: the sheet's contours over the raster at the sheet's place;
    "Растр" -> "Закрыть": the picture has no raster. The palette picture
    likewise, and the sample DEM, closed from the raster window's menu."""
    root, bindir, data = ctx.fresh_bin("sample_rasters")
    sheet, legend = os.path.join(data, "sample_sheet.sf"), os.path.join(data, "legend.sf")
    rgb, dem = os.path.join(data, "sample_rgb.raster"), os.path.join(data, "sample_dem.raster")
    log = os.path.join(root, "program.log")
    with scn.Running(st, scn.Program(d, bindir, [sheet, legend], root, log)) as prog:
        prog.wait_window("sample_sheet")
        scn.first_picture(prog)
        before = prog.settle(region=scn.MAP)
        st.shot("sample-sheet")
        known = set(before.colours(*scn.MAP, step=1))
        sheet_box = box_of(before, SURFACE, contour)
        st.check(sheet_box is not None, "the sheet's contours are drawn (%s)" % (sheet_box,))

        rel.open_raster(prog, rgb)
        s = prog.settle(region=scn.MAP)
        st.shot("sample-picture-under-the-sheet")
        contours = box_of(s, SURFACE, contour)
        st.check(contours is not None, "the sheet's contours are drawn over the picture (%s)" % (contours,))
        st.check(foreign(s, known) > 0.3, "the picture shows colours the map alone has not (%.0f%% of the "
                 "surface)" % (100 * foreign(s, known)))
        # The picture's eastern and southern edges: the first background
        # pixels east of the contours' middle row and south of their middle
        # column.
        mid_x, mid_y = (contours[0] + contours[2]) // 2, (contours[1] + contours[3]) // 2
        east = next((x for x in range(contours[2], SURFACE[0] + SURFACE[2]) if s.pixel(x, mid_y) == GREY), None)
        south = next((y for y in range(contours[3], SURFACE[1] + SURFACE[3]) if s.pixel(mid_x, y) == GREY), None)
        st.check(east is not None and south is not None, "the picture ends east and south of the sheet")
        st.note("the picture's eastern edge at x %d, its southern edge at y %d; the contours within %s"
                % (east - 1, south - 1, contours))
        # The sheet fills the window one screen pixel a cell, its north-west
        # corner 10 pixels from the window's corner, so that the picture's
        # northern and western margins run out of view. The picture covers
        # the sheet's frame and 50 cells round it: the contours, drawn within
        # two cells of the frame, lie 50 to 55 cells inside the picture's
        # eastern and southern edges (the frame's eastern meridian and its
        # parallels bend a few cells inside the picture's straight edges).
        gaps = (east - 1 - contours[2], south - 1 - contours[3])
        st.note("from the picture's eastern and southern edges to the contours: %s pixels" % (gaps,))
        st.check(all(MARGIN_CELLS - 2 <= g <= MARGIN_CELLS + 8 for g in gaps),
                 "the sheet's contours lie over the picture at the sheet's place, 50 cells inside its edges")
        st.check(s.pixel(SURFACE[0] + 2, mid_y) != GREY,
                 "the picture's western margin runs out of view beside the sheet's west edge")
        st.check(abs(contours[0] - sheet_box[0]) <= 12 and abs(contours[1] - sheet_box[1]) <= 12,
                 "the sheet stays where it was drawn alone (its contours from %s, alone from %s)"
                 % (contours[:2], sheet_box[:2]))
        # The contours are the sheet's own: as many as it draws alone.
        n_before = before.colours(*scn.MAP, step=1).get(RELIEF, 0)
        n_over = s.colours(*scn.MAP, step=1).get(RELIEF, 0)
        st.note("contour pixels: %d alone, %d over the picture" % (n_before, n_over))
        st.check(n_over > 0.5 * n_before, "the sheet's contours are drawn over the picture")

        rel.raster_menu(prog, 7)  # "Закрыть"
        closed = prog.settle(region=scn.MAP)
        st.shot("sample-picture-closed")
        share = foreign(closed, known)
        st.check(share < 0.005, "closed, the picture has no raster (%.2f%% of the surface in colours the "
                 "map alone has not)" % (100 * share))
        # The picture's eastern margin, the middle third of it.
        band = (contours[2] + 6, contours[1] + (contours[3] - contours[1]) // 3, east - 1 - contours[2] - 6,
                (contours[3] - contours[1]) // 3)
        st.check(set(closed.colours(*band, step=1)) == {GREY}, "the picture's eastern margin is background again")

        # The same picture in the colours of its palette.
        rel.open_raster(prog, os.path.join(data, "sample_palette.raster"))
        s = prog.settle(region=scn.MAP)
        st.shot("sample-palette-picture-under-the-sheet")
        share = foreign(s, known)
        st.check(share > 0.3, "the palette picture is drawn in its colours (%.0f%% of the surface)" % (100 * share))
        st.check(box_of(s, SURFACE, contour)[2:] == contours[2:], "the sheet's contours lie where they lay over "
                 "the picture")
        rel.raster_menu(prog, 7)
        st.check(foreign(prog.settle(region=scn.MAP), known) < 0.005, "closed, the picture has no raster")

        # The DEM, closed from the raster window's own menu.
        rel.open_raster(prog, dem)
        s = prog.settle(region=scn.MAP)
        st.shot("sample-dem-under-the-sheet")
        greys = {p for p in s.colours(*scn.MAP, step=3) if p[0] == p[1] == p[2] and p != GREY}
        st.check(len(greys) > 50, "the DEM is drawn in shades of grey (%d shades)" % len(greys))
        margin = s.colours(*band, step=1)
        st.check(margin.get(RED, 0) > 0.95 * sum(margin.values()),
                 "its undefined cells beyond the sheet's frame are drawn red")
        n_dem = s.colours(*scn.MAP, step=1).get(RELIEF, 0)
        st.check(n_dem > 0.5 * n_before, "the sheet's contours are drawn over the DEM (%d pixels)" % n_dem)
        rel.raster_menu(prog, 2)  # "Открыть окно растра"
        prog.wait_ready(r"sample_dem\.raster\.\.\.$")
        st.shot("raster-window")
        # Its menu bar from the keyboard: "Закрыть" is the eighth item.
        prog.key("alt")
        prog.key(*(["Right"] * 7), "Return")
        prog.wait_window("^Окно растра$")
        prog.key("alt+F4")
        prog.wait_gone("Окно растра")
        closed = prog.settle(region=scn.MAP)
        st.shot("sample-dem-closed")
        share = foreign(closed, known)
        st.check(share < 0.005, "closed in the raster window, the map window has no raster (%.2f%% of the "
                 "surface in colours the map alone has not)" % (100 * share))


@scn.scenario
def raster_dialog_folder(ctx, d, st):
    """The file dialogs open where the person's files are: "Растр" ->
    "Открыть растр" over the sample sheet opens in the sheet's folder, so
    the picture's bare file name opens it. Quit and started again (no
    workspace) with a copy of the sheet from another folder, the dialog
    opens in the folder the picture was taken from, not beside the map:
    the palette picture's bare name opens it too."""
    root, bindir, data = ctx.fresh_bin("raster_dialog_folder")
    sheet = os.path.join(data, "sample_sheet.sf")
    log = os.path.join(root, "program.log")

    def bare_name(prog, known, name):
        """Types a bare file name into "Открыть растр": whether the dialog
        took it and the picture lies under the sheet (when the dialog keeps
        the name, Esc closes it)."""
        rel.raster_menu(prog, 1)
        scn.open_file_dialog(prog, name, "Открыть растр")
        try:
            prog.wait_gone("^Открыть растр$", timeout=10)
        except scn.ScenarioFailed:
            st.shot("dialog-kept-" + name)
            prog.key("Escape")
            prog.key("Escape")
            return False
        s = prog.settle(region=scn.MAP)
        st.shot("by-its-bare-name-" + name)
        st.note("%s: %.0f%% of the surface in colours the map alone has not" % (name, 100 * foreign(s, known)))
        return foreign(s, known) > 0.3

    def sheet_alone(prog, title):
        prog.wait_window(title)
        scn.first_picture(prog)
        return set(prog.settle(region=scn.MAP).colours(*scn.MAP, step=1))

    with scn.Running(st, scn.Program(d, bindir, [sheet], root, log)) as prog:
        known = sheet_alone(prog, "sample_sheet")
        st.check(bare_name(prog, known, "sample_rgb.raster"),
                 "the dialog opens in the sheet's folder: the picture's bare name opens it")
        prog.key("alt+F4")
        st.check(prog.wait_exit(60), "the program quits")

    st.check(os.path.exists(os.path.join(bindir, "Ini", "Landscribe.folders")), "the dialogs' folders are kept")
    workspace = os.path.join(bindir, "Ini", "Landscribe.ini")
    if os.path.exists(workspace):
        os.remove(workspace)
    elsewhere = os.path.join(root, "elsewhere")
    os.makedirs(elsewhere, exist_ok=True)
    for ext in (".sf", ".mf", ".hf"):
        shutil.copy2(os.path.join(data, "sample_sheet" + ext), elsewhere)
    with scn.Running(st, scn.Program(d, bindir, [os.path.join(elsewhere, "sample_sheet.sf")], root, log)) as prog:
        known = sheet_alone(prog, "elsewhere")
        st.check(bare_name(prog, known, "sample_palette.raster"),
                 "started again over a sheet of another folder, the dialog opens where the picture was taken: "
                 "the palette picture's bare name opens it")
        prog.key("alt+F4")
        st.check(prog.wait_exit(60), "the program quits")
