"""The hydrography scenario: the conditioning of the sample rivers, lakes
and contours from the utilities window, a DEM of the conditioned map whose
heights fall along every river to its mouth, and its GeoTIFF read back by
GDAL's gdalinfo with the DEM's georeference."""

import json
import os
import re
import subprocess
import time

import scenarios as S
from drive import Program

RASTER_UTILS = "Утилиты растра"
# The main window's title is the open map's path (and the raster's).
MAIN = r"\.sf($| )"


def drawn(prog):
    """Waits for the map surface to show lines (the hydrography sample
    draws in one colour on the background) and to settle."""
    S.first_picture(prog, timeout=120, step=2, min_colours=2, quiet=2)


@S.scenario
def hydro_and_geotiff(ctx, d, st):
    """Condition the hydrography of the sample from the utilities window;
    the DEM of the conditioned map falls along every river to its mouth; its
    GeoTIFF carries the DEM's georeference."""
    root, bindir, data = ctx.fresh_bin("hydro_and_geotiff")
    tool = os.path.join(bindir, "scenario_data")
    hydro = os.path.join(data, "hydro.sf")
    subprocess.run([tool, "hydro", hydro], check=True)
    log = os.path.join(root, "program.log")
    with S.Running(st, Program(d, bindir, [hydro], root, log)) as prog:
        prog.wait_window("hydro")
        drawn(prog)
        st.shot("hydro-sample")
        x, y = S.basin_tab(prog, lambda: st.shot("utilities"))
        st.shot("basin-tab")
        prog.click(x + 259, y + 296)  # "Построение гидробассейна (Шаг 1..4 + Этапы 1..3)"
        conditioned = os.path.join(data, "hydro_hydro.sf")
        files = [os.path.join(data, "hydro" + e) for e in (".txt", "_hydro.spi", "_hydro.sf", "_hydro.mf", "_hydro.hf")]
        st.check(S.wait_for_files(prog, files, 300, "the conditioning"),
                 "the conditioning writes the report, the track list and the map hydro_hydro.sf beside the map")
        prog.settle()
        st.shot("conditioned")
        seen = S.answer_questions(prog, st, [S.UTILS, MAIN], "conditioning")
        st.check(len(seen) == 1, "the conditioning ends with one message naming the files it wrote (%s)" % seen)
        # The map's own files do not hold the conditioning: it is changed,
        # and "Не сохранять" leaves them as they were.
        S.quit_discarding(prog, st)

    with S.Running(st, Program(d, bindir, [conditioned], root, log)) as prog:
        prog.wait_window("hydro_hydro")
        drawn(prog)
        st.shot("conditioned-map")
        prog.move(700, 500)
        prog.key("w")
        w = prog.wait_ready(RASTER_UTILS)
        x, y, _, _ = prog.origin(w)
        # " DEM и отм. высот", the fifth tab: "Рассчитать DEM по векторной
        # карте" with the grid the dialog proposes.
        prog.click(x + 40, y + 13)
        prog.key(*(["Right"] * 4))
        time.sleep(0.5)
        st.shot("dem-tab")
        prog.click(x + 218, y + 100)
        w = prog.wait_ready("Параметры растра")
        st.shot("grid-parameters")
        px, py, _, _ = prog.origin(w)
        prog.click(px + 139, py + 278)  # OK
        prog.wait_gone("Параметры растра", timeout=60)
        seen = S.answer_questions(prog, st, [RASTER_UTILS, MAIN], "dem", timeout=120)
        st.check(seen == ["Landscribe"], "one message tells that the DEM is made (%s)" % seen)
        dem = os.path.join(data, "hydro_hydro.rlf")
        st.check(os.path.exists(dem), "the DEM of the conditioned map is written (hydro_hydro.rlf)")
        out = subprocess.run([tool, "riverdem", dem], stdout=subprocess.PIPE, check=True).stdout.decode()
        with open(os.path.join(st.ctx.out, st.name, "river-heights.txt"), "w") as f:
            f.write(out)
        check_rivers(ctx, st, bindir, conditioned, out)
        # The DEM under the map: Raster -> "Открыть растр".
        prog.click(147, 27)
        time.sleep(0.5)
        prog.key("Down", "Return")
        S.open_file_dialog(prog, dem, "Открыть растр")
        time.sleep(1)
        prog.settle()
        st.shot("dem-opened")
        st.check(prog.find(r"hydro_hydro\.rlf") is not None, "the DEM lies under the map (the title names both)")
        # "Raster ==> Спец. GEO-TIFF" on the converters' page of the raster
        # utilities, for the open DEM.
        w = prog.wait_window(RASTER_UTILS)
        x, y, _, _ = prog.origin(w)
        prog.click(x + 54, y + 12)
        time.sleep(0.5)
        st.shot("converters")
        prog.click(x + 648, y + 97)
        w = prog.wait_ready("Экспорт растров")
        ex, ey, _, _ = prog.origin(w)
        st.shot("export-dialog")
        prog.click(ex + 27, ey + 155)  # "Земная проекция", Gauss-Kruger
        # The sample lies in zone 7 (its eastings carry the zone's number).
        prog.click(ex + 304, ey + 218)  # "Номер зоны"
        prog.key("ctrl+a")
        prog.type("7")
        st.shot("export-in-projection")
        prog.click(ex + 371, ey + 408)  # OK
        prog.wait_gone("Экспорт растров")
        tif = os.path.join(data, "hydro_hydro.tif")
        deadline = time.time() + 120
        while not os.path.exists(tif) and time.time() < deadline:
            time.sleep(0.5)
        seen = S.answer_questions(prog, st, [RASTER_UTILS, MAIN], "export")
        st.check(not seen, "the export ends without a message (%s)" % seen)
        st.check(os.path.exists(tif), "the GeoTIFF is written beside the DEM (hydro_hydro.tif)")
        prog.settle()
        st.shot("exported")
    check_geotiff(st, tif, out)


def river_records(out, kind):
    """{(river, main|tributary, records): [values]} of the riverdem lines
    of one kind ("river": DEM heights, "x" outside it; "path": vertices)."""
    result = {}
    for line in out.splitlines():
        head, sep, rest = line.partition(" :")
        f = head.split()
        if sep and f[0] == kind:
            result[(int(f[1]), f[2], f[3])] = rest.split()
    return result


SPOT_HEIGHT = re.compile(r"(?:^|/)141:([^/]*)")


def check_rivers(ctx, st, bindir, conditioned, out):
    """The conditioned map's spot heights on the rivers' vertices, and the
    DEM's heights every half cell along them, never rise from source to
    mouth (the DEM within its step of 1 m)."""
    spots = {}
    for o in ctx.summary(bindir, conditioned)[conditioned]:
        m = SPOT_HEIGHT.search(o[7])
        if o[1] == "12500000" and m:
            spots[(round(o[5], 2), round(o[6], 2))] = float(m.group(1))
    paths, dem = river_records(out, "path"), river_records(out, "river")
    st.check(len(paths) == 12 and set(paths) == set(dem),
             "the sample has 4 rivers with 2 tributaries each (%d)" % len(paths))
    matched = total = 0
    rising = []
    for key, vertices in sorted(paths.items()):
        hs = []
        for v in vertices:
            x, y = (float(t) for t in v.split(","))
            total += 1
            h = spots.get((round(x, 2), round(y, 2)))
            if h is not None:
                hs.append(h)
        matched += len(hs)
        if any(b > a + 1e-6 for a, b in zip(hs, hs[1:])) or len(hs) < 2 or hs[-1] >= hs[0]:
            rising.append(key)
    st.note("spot heights on %d of %d river vertices" % (matched, total))
    st.check(matched >= 0.9 * total,
             "the conditioning gives spot heights to the river vertices (%d of %d)" % (matched, total))
    st.check(not rising, "the spot heights fall along every river to its mouth (rising: %s)" % rising)
    inside = samples = 0
    rising = []
    for key, values in sorted(dem.items()):
        hs = [int(v) for v in values if v != "x"]
        samples += len(values)
        inside += len(hs)
        low, worst = None, 0
        for h in hs:
            if low is not None:
                worst = max(worst, h - low)
            low = h if low is None else min(low, h)
        if worst > 1 or len(hs) < 2 or hs[-1] >= hs[0]:
            rising.append((key, worst))
    st.note("DEM heights at %d of %d places along the rivers" % (inside, samples))
    st.check(inside >= 0.95 * samples, "the DEM covers the rivers (%d of %d places)" % (inside, samples))
    st.check(not rising, "the DEM's heights fall along every river to its mouth within 1 m (rising: %s)" % rising)


def check_geotiff(st, tif, georef):
    """gdalinfo reads the GeoTIFF with the DEM's size, its cells' corners
    where the DEM's nodes lie half a cell inside, and the Gauss-Kruger
    zone 7 system of Pulkovo 1942 with the zone number in the easting
    (EPSG 28407)."""
    pixels = None
    corners = {}
    for line in georef.splitlines():
        f = line.split()
        if f and f[0] == "size":
            pixels = (int(f[1]), int(f[2]))
        elif f and f[0] == "pixel":
            corners[(int(f[1]), int(f[2]))] = (float(f[3]), float(f[4]))  # northing, easting
    info = json.loads(subprocess.run(["gdalinfo", "-json", tif], stdout=subprocess.PIPE, check=True).stdout)
    st.note("gdalinfo: size %s, geoTransform %s" % (info.get("size"), info.get("geoTransform")))
    st.check(info.get("size") == list(pixels), "gdalinfo reads the DEM's size %dx%d" % pixels)
    w, h = pixels
    n0, e0 = corners[(0, 0)]
    ce = (corners[(w - 1, 0)][1] - e0) / (w - 1)
    cn = (n0 - corners[(0, h - 1)][0]) / (h - 1)
    want = [e0 - ce / 2, ce, 0.0, n0 + cn / 2, 0.0, -cn]
    got = info.get("geoTransform") or []
    st.note("expected geoTransform %s" % want)
    st.check(len(got) == 6 and all(abs(a - b) <= 1e-6 * max(ce, 1) for a, b in zip(got, want)),
             "the geotransform puts every cell of the GeoTIFF on its DEM node (within 1e-6 cell)")
    lr = info["cornerCoordinates"]["lowerRight"]
    st.check(abs(lr[0] - (e0 + (w - 0.5) * ce)) < 1e-3 and abs(lr[1] - (corners[(0, h - 1)][0] - cn / 2)) < 1e-3,
             "the lower right corner lies half a cell beyond the DEM's last node")
    # The definition is checked, not the code GDAL reports for it.
    wkt = info.get("coordinateSystem", {}).get("wkt", "").replace(" ", "").replace("\n", "")
    parts = ['BASEGEOGCRS["Pulkovo1942"', 'METHOD["TransverseMercator"', 'naturalorigin",39,',
             'Scalefactoratnaturalorigin",1,', 'Falseeasting",7500000,', 'Falsenorthing",0,']
    missing = [p for p in parts if p not in wkt]
    st.check(not missing, "the coordinate system is Pulkovo 1942 / Gauss-Kruger zone 7 (missing: %s)" % missing)
    band = info["bands"][0]
    st.check(band.get("type") == "Int16", "the heights are signed 16-bit (%s)" % band.get("type"))
    cells = [tuple(int(v) for v in line.split()[1:]) for line in georef.splitlines() if line.startswith("value ")]
    differ = []
    for c, r, v in cells:
        got = subprocess.run(["gdallocationinfo", "-valonly", tif, str(c), str(r)], stdout=subprocess.PIPE,
                             check=True).stdout.decode().strip()
        if got != str(v):
            differ.append((c, r, v, got))
    st.check(len(cells) == 25 and not differ, "GDAL reads the DEM's heights in 25 cells over it (differ: %s)" % differ)


# The main window's title with both sheets open: the first one's path, cut
# short.
BOTH = r"dense\.sf"


@S.scenario
def sheet_dense_and_sparse(ctx, d, st):
    """The sample sheet digitised densely (a vertex every 15 m along its
    water courses and contours) and sparsely (every 150 m and 60 m), both
    open at once and conditioned by the whole basin run of the utilities
    window: the two give every water course the same flow, the same mouth
    and heights that fall to it and agree within the contour interval."""
    root, bindir, data = ctx.fresh_bin("sheet_dense_and_sparse")
    tool = os.path.join(bindir, "scenario_data")
    maps = {}
    for name, river, contour in (("dense", 15, 15), ("sparse", 150, 60)):
        maps[name] = os.path.join(data, name + ".sf")
        subprocess.run([tool, "sheet", maps[name], str(river), str(contour)], check=True)
    log = os.path.join(root, "program.log")
    with S.Running(st, Program(d, bindir, [maps["dense"], maps["sparse"]], root, log)) as prog:
        prog.wait_window("dense")
        S.first_picture(prog)
        st.shot("sheets")
        x, y = S.basin_tab(prog)
        st.shot("basin-tab")
        prog.click(x + 259, y + 296)  # "Построение гидробассейна (Шаг 1..4 + Этапы 1..3)"
        files = [os.path.join(data, n + e) for n in maps for e in (".txt", "_hydro.spi", "_hydro.sf")]
        st.check(S.wait_for_files(prog, files, 600, "the conditioning"),
                 "the run writes the report, the track list and the conditioned map of both sheets")
        prog.settle()
        st.shot("conditioned")
        seen = S.answer_questions(prog, st, [S.UTILS, BOTH], "conditioning")
        st.check(len(seen) == 1, "the conditioning ends with one message naming the files it wrote (%s)" % seen)
        # The sheets' own files do not hold the conditioning: they are
        # changed, and "Не сохранять" leaves them as they were.
        S.quit_discarding(prog, st)

    with S.Running(st, Program(d, bindir, [os.path.join(data, "dense_hydro.sf")], root, log)) as prog:
        prog.wait_window("dense_hydro")
        S.first_picture(prog)
        st.shot("dense-conditioned")
    out = subprocess.run([tool, "sheethydro"] + [os.path.join(data, n + e) for n in ("dense", "sparse")
                                                 for e in (".sf", "_hydro.sf", ".txt")],
                         stdout=subprocess.PIPE, check=True).stdout.decode()
    st.note(out.strip())
    v = dict(t.split("=", 1) for t in out.split())
    st.check(v.get("courses") == "4,4" and v.get("matched") == "4",
             "both sheets have the river above and below the first mouth and two tributaries")
    st.check(int(v["fewest"]) >= 5 and int(v["compared"]) > 100, "every course has heights written on it")
    st.check(v["rising"] == "0", "the heights fall along every water course to its mouth")
    st.check(v["against"] == "0" and v["differ"] == "0",
             "every section of every course flows from source to mouth in both")
    st.check(float(v["relief"]) <= 5 and float(v["between"]) <= 5,
             "the heights lie on the relief and agree between the two within the contour interval (5 m)")
    low = [float(h) for h in v["lowest"].split(",")]
    st.check(v["mouths"] == "1,1" and float(v["apart"]) < 20 and abs(low[0] - low[1]) < 0.01,
             "one mouth in each, at the same place and height")
