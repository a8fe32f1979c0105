#!/usr/bin/env python3
"""End-to-end scenarios: the real Landscribe under a real X display, driven
by synthetic mouse and key events only; screenshots and a short report go to
the output folder.

    scenarios.py --build BUILD_DIR --out OUT_DIR [scenario ...]

BUILD_DIR is a release build (bin/Landscribe, bin/make_samples,
bin/scenario_data). Without names every scenario runs.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from drive import Display, Program, ScenarioFailed  # noqa: E402

# The main window fills the screen under the window manager; these are the
# screen positions of what the scenarios press (the toolbar's buttons have
# fixed sizes and order).
TOOLBAR_Y = 52
BUTTON = {"+": 15, "-": 42, "i": 183, "Зап.": 265, "undo": 300, "redo": 334, "O": 372, "All": 459,
          "R": 545, "Ed": 600, "Ut": 628, "SEL": 658}
# The map surface (inside the main window, below the toolbar).
MAP = (10, 80, 1570, 1060)
# Where the edits of the first scenario are drawn, clear of the palette.
EDITS = (500, 900, 600, 250)
# The utilities window, the save prompt and the prompt's "Не сохранять" in
# its client area.
UTILS = "^Утилиты$"
PROMPT = "^Запись$"
DISCARD_BUTTON = (256, 60)


def utils_tab(prog, n, opened=None):
    """Opens "Утилиты" with "Ut" (opened runs once it is up) and walks its
    scrolling tab row to the n-th tab: the first tab takes the keyboard,
    the arrows walk on. The window's origin."""
    prog.click(BUTTON["Ut"], TOOLBAR_Y)
    w = prog.wait_ready(UTILS)
    if opened is not None:
        opened()
    x, y, _, _ = prog.origin(w)
    prog.click(x + 36, y + 13)
    prog.key(*(["Right"] * (n - 1)))
    time.sleep(0.5)
    return x, y


def basin_tab(prog, opened=None):
    """utils_tab at "Гидробасс. компл.", the eighth."""
    return utils_tab(prog, 8, opened)


def wait_for_files(prog, files, seconds, what):
    """Waits until every file exists, the program running; whether they
    all came."""
    deadline = time.time() + seconds
    while not all(os.path.exists(f) for f in files) and time.time() < deadline:
        if not prog.alive():
            raise ScenarioFailed("the program ended during " + what)
        time.sleep(0.5)
    return all(os.path.exists(f) for f in files)


def quit_from_menu(prog):
    """File -> "Выйти" (the last item)."""
    prog.click(22, 27)
    time.sleep(0.5)
    prog.key("Up", "Return")


def quit_discarding(prog, st):
    """"Выйти", and "Не сохранять" on the prompt that comes: the maps are
    changed with respect to their own files."""
    quit_from_menu(prog)
    ask = prog.wait_ready(PROMPT)
    x, y, _, _ = prog.origin(ask)
    prog.click(x + DISCARD_BUTTON[0], y + DISCARD_BUTTON[1])
    st.check(prog.wait_exit(60), "the program quits from the File menu")


class Context:
    def __init__(self, build, out):
        self.build = os.path.abspath(build)
        self.out = os.path.abspath(out)
        self.report = []
        self.figures = []

    def fresh_bin(self, name):
        """A private copy of the program's folder with the sample data made
        by our own generator beside it: its classification, symbol libraries
        and workspace file belong to this scenario alone."""
        root = os.path.join(self.out, "work", name)
        shutil.rmtree(root, ignore_errors=True)
        bindir = os.path.join(root, "bin")
        os.makedirs(bindir)
        for f in ("Landscribe", "libgeokern.so", "make_samples", "scenario_data"):
            shutil.copy2(os.path.join(self.build, "bin", f), bindir)
        data = os.path.join(root, "data")
        subprocess.run([os.path.join(bindir, "make_samples"), data], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        return root, bindir, data

    def summary(self, bindir, *maps):
        """{map file: [objects]} from the files on disk; an object is
        (record, code, localisation, parts, points, x, y, attributes)."""
        out = subprocess.run([os.path.join(bindir, "scenario_data"), "summary"] + list(maps),
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.decode("cp1251")
        result, cur = {}, None
        for line in out.splitlines():
            if line.startswith("map "):
                cur = line.split(" ")[1]
                result[cur] = []
                if " error " in line:
                    result[cur] = None
                continue
            f = line.split("\t")
            result[cur].append((int(f[0]), f[1].strip(), int(f[2]), int(f[3]), int(f[4]), float(f[5]),
                                float(f[6]), f[7] if len(f) > 7 else ""))
        return result


class Running:
    """A program run that, when the scenario fails inside it, leaves a
    screenshot of the failure before the program is stopped."""

    def __init__(self, st, prog):
        self.st, self.prog = st, prog

    def __enter__(self):
        return self.prog

    def __exit__(self, kind, value, tb):
        if kind is not None:
            try:
                self.st.shot("failure")
            except Exception:
                pass
        self.prog.stop()
        return False


class Step:
    """Numbered screenshots and checks of one scenario."""

    def __init__(self, ctx, name, display):
        self.ctx, self.name, self.d = ctx, name, display
        self.n = 0
        self.lines = []
        os.makedirs(os.path.join(ctx.out, name), exist_ok=True)

    def shot(self, what):
        self.n += 1
        path = os.path.join(self.ctx.out, self.name, "%02d-%s.png" % (self.n, what))
        self.d.save(path)
        self.lines.append("  screenshot %s" % os.path.relpath(path, self.ctx.out))
        return path

    def check(self, cond, what):
        self.lines.append("  %s %s" % ("ok  " if cond else "FAIL", what))
        if not cond:
            raise ScenarioFailed(what)

    def note(self, what):
        self.lines.append("  " + what)


def first_picture(prog, timeout=300, step=8, min_colours=4, quiet=1):
    """Seconds from the start to a drawn, settled map surface: drawn when the
    surface, sampled every `step` pixels, shows at least `min_colours`
    colours (its background counts as one)."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        if not prog.alive():
            raise ScenarioFailed("the program ended before drawing")
        if len(prog.d.grab().colours(*MAP, step=step)) >= min_colours:
            prog.settle(timeout=timeout, quiet=quiet, region=MAP)
            return time.time() - prog.started
        time.sleep(0.1)
    raise ScenarioFailed("no picture within %d s" % timeout)


SCENARIOS = {}


def scenario(fn):
    SCENARIOS[fn.__name__] = fn
    return fn


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("names", nargs="*")
    a = ap.parse_args()
    ctx = Context(a.build, a.out)
    os.makedirs(ctx.out, exist_ok=True)
    names = a.names or list(SCENARIOS)
    failed = []
    for name in names:
        if name not in SCENARIOS:
            print("no scenario %s (there are: %s)" % (name, ", ".join(SCENARIOS)))
            return 2
        d = Display()
        st = Step(ctx, name, d)
        t0 = time.time()
        try:
            SCENARIOS[name](ctx, d, st)
            verdict = "passed"
        except Exception as e:  # a scenario's failure is reported, the others still run
            verdict = "FAILED: %s" % e
            if not isinstance(e, ScenarioFailed):
                st.lines.append(traceback.format_exc())
            failed.append(name)
        finally:
            d.close()
        ctx.report.append("%s: %s (%.0f s)" % (name, verdict, time.time() - t0))
        ctx.report.extend(st.lines)
        print(ctx.report[-len(st.lines) - 1])
    text = "\n".join(ctx.report + [""] + ctx.figures) + "\n"
    with open(os.path.join(ctx.out, "report.txt"), "w") as f:
        f.write(text)
    print(text)
    return 1 if failed else 0



# --- the scenarios ------------------------------------------------------------------

# Where the scenarios keep the tool palette: it opens at the right edge of
# the map, and the person drags it by its title bar to the top left, away
# from where the scenarios draw.
PALETTE_AT = (0, 85)


def palette(prog):
    """Opens the tool palette and drags it to PALETTE_AT; returns its client
    origin."""
    prog.click(BUTTON["Ed"], TOOLBAR_Y)
    w = prog.wait_ready("Инструменты редактирования")
    x, y, _, _ = prog.origin(w)
    if abs(x - PALETTE_AT[0]) > 20 or abs(y - PALETTE_AT[1]) > 20:
        prog.drag(x + 200, y - 10, PALETTE_AT[0] + 200, PALETTE_AT[1] - 10)
        prog.settle()
        x, y, _, _ = prog.origin(w)
    return x, y


def palette_tool(prog, origin, tab_x, button_x):
    prog.click(origin[0] + tab_x, origin[1] + 13)
    prog.click(origin[0] + button_x, origin[1] + 48)


LOC_INDEX = {1: 0, 2: 1, 3: 2, 4: 3}


def commit_with_code(prog, code, loc):
    """Right-click ends the line; the code dialog takes the code and the
    localisation (its list is an edit field with a list: the arrow keys walk
    the list from the top)."""
    w = prog.wait_ready("Код объекта")
    x, y, _, _ = prog.origin(w)
    prog.click(x + 100, y + 38)
    prog.key("ctrl+a")
    prog.type(code)
    prog.click(x + 100, y + 86)
    prog.key(*(["Up"] * 4 + ["Down"] * LOC_INDEX[loc]))
    prog.click(x + 120, y + 160)  # OK
    prog.wait_gone("Код объекта")


def draw(prog, points, button_end=3, settle=False):
    """Clicks the points and ends with the other button. On a map whose
    drawing pass takes a while, settle: each click waits for the program to
    be idle, as the map surface takes no click while it draws."""
    for p in points:
        if settle:
            prog.move(*p)
            prog.wait_idle()
        prog.click(*p)
    if settle:
        prog.wait_idle()
    prog.click(*points[-1], button=button_end)


# Where the scenarios draw their line on the map surface: on the legend
# clear of its cells.
LINE = [(800, 1040), (860, 1120), (940, 1050)]


def draw_line(prog, code="10000009", points=LINE, settle=False):
    """A line drawn with the palette and taken with its code; the palette
    is closed afterwards (settle: see draw)."""
    pal = palette(prog)
    palette_tool(prog, pal, 40, 35)
    draw(prog, points, settle=settle)
    commit_with_code(prog, code, 2)
    prog.click(pal[0] + 700, pal[1] + 13)
    prog.key("alt+F4")
    prog.wait_gone("Инструменты редактирования")


def map_pixels(prog, region=MAP):
    return prog.settle(region=region).region(*region)


@scenario
def edit_and_workspace(ctx, d, st):
    """Start on the samples; zoom, pan, read an object's attributes; draw a
    line and an area with a hole from the palette with their codes; undo and
    redo; save; quit; start again from the workspace file."""
    root, bindir, data = ctx.fresh_bin("edit_and_workspace")
    legend, overlap = os.path.join(data, "legend.sf"), os.path.join(data, "overlap.sf")
    before = ctx.summary(bindir, legend)[legend]
    st.check(before is not None and len(before) > 0, "the sample legend map reads back (%d objects)" % len(before or []))
    log = os.path.join(root, "program.log")
    with Running(st, Program(d, bindir, [legend, overlap], root, log)) as prog:
        prog.wait_window("legend")
        t = first_picture(prog)
        ctx.figures.append("start-up to the first drawn picture, sample maps: %.2f s" % t)
        st.note("first picture after %.2f s" % t)
        full = map_pixels(prog)
        st.shot("samples")

        # Zoom in twice about the cursor, pan right and down.
        prog.move(700, 400)
        prog.key("KP_Add")
        zoomed = map_pixels(prog)
        st.check(zoomed != full, "the plus key zooms in")
        prog.key("KP_Add")
        prog.key("Right", "Down")
        panned = map_pixels(prog)
        st.check(panned != zoomed, "the arrow keys pan")
        st.shot("zoomed-and-panned")
        prog.click(BUTTON["All"], TOOLBAR_Y)
        st.check(map_pixels(prog) == full, "'All' brings back the whole view")

        # The information window for a picked caption with attributes.
        prog.click(BUTTON["i"], TOOLBAR_Y)
        prog.click(1267, 470)  # the anchor of the caption "294 501"
        info = prog.wait_ready("Информация по объектам")
        st.shot("object-information")
        st.check(info is not None, "the information window lists the picked object")
        prog.key("Escape")
        prog.wait_gone("Информация по объектам")

        # A line and an area with a hole, drawn from the palette.
        pal = palette(prog)
        palette_tool(prog, pal, 40, 35)
        draw(prog, [(800, 1040), (860, 1120), (940, 1050)])
        commit_with_code(prog, "10000009", 2)
        area = [(640, 1020), (780, 1020), (780, 1130), (640, 1130)]
        draw(prog, area)
        commit_with_code(prog, "10000015", 3)
        with_area = map_pixels(prog, EDITS)
        st.shot("line-and-area")
        palette_tool(prog, pal, 240, 36)
        draw(prog, [(680, 1050), (740, 1050), (740, 1100), (680, 1100)])
        with_hole = map_pixels(prog, EDITS)
        st.check(with_hole != with_area, "the hole is cut into the area")
        st.shot("hole")

        prog.click(BUTTON["undo"], TOOLBAR_Y)
        st.check(map_pixels(prog, EDITS) == with_area, "undo takes the hole away")
        prog.click(BUTTON["redo"], TOOLBAR_Y)
        st.check(map_pixels(prog, EDITS) == with_hole, "redo puts it back")

        prog.click(BUTTON["Зап."], TOOLBAR_Y)
        time.sleep(1)
        after = ctx.summary(bindir, legend)[legend]
        new = [o for o in after if o[0] > max(b[0] for b in before)]
        st.note("new objects in legend.sf: %s" % [(o[1], o[2], o[3], o[4]) for o in new])
        st.check(any(o[1] == "10000009" and o[2] == 2 and o[4] == 3 for o in new), "the line is saved with its code")
        st.check(any(o[1] == "10000015" and o[2] in (3, 9) and o[3] == 2 for o in new),
                 "the area is saved with its code and its hole")

        # The palette closes (its window manager's key); then a view of our
        # own before quitting, for the workspace to bring back.
        prog.click(pal[0] + 700, pal[1] + 13)
        prog.key("alt+F4")
        prog.wait_gone("Инструменты редактирования")
        prog.move(710, 1075)
        prog.key("KP_Add")
        last_view = map_pixels(prog)
        st.shot("before-quitting")
        prog.click(22, 27)
        time.sleep(0.5)
        prog.key("Up", "Return")
        st.check(prog.wait_exit(60), "the program quits from the File menu")

    with Running(st, Program(d, bindir, [], root, log)) as prog:
        prog.wait_window(".")
        t = first_picture(prog)
        st.note("restarted from the workspace, first picture after %.2f s" % t)
        st.shot("restarted")
        st.check(map_pixels(prog) == last_view, "the workspace brings back the maps, the view and the new objects")


@scenario
def startup_million(ctx, d, st):
    """Start-up to the first drawn picture of a map of 1,000,000 objects."""
    root, bindir, data = ctx.fresh_bin("startup_million")
    big = os.path.join(data, "million.sf")
    subprocess.run([os.path.join(bindir, "scenario_data"), "big", "1000000", big], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    count = len(ctx.summary(bindir, big)[big] or [])
    st.check(count == 1000000, "the generated map holds 1,000,000 objects (%d)" % count)
    with Running(st, Program(d, bindir, [big], root, os.path.join(root, "program.log"))) as prog:
        prog.wait_window("million", timeout=300)
        t = first_picture(prog, timeout=600)
        ctx.figures.append("start-up to the first drawn picture, 1,000,000 objects: %.2f s" % t)
        st.note("first picture after %.2f s" % t)
        st.shot("million")


FIND_BUTTON_X = 572  # "?", "Поиск"


@scenario
def shell_wiring(ctx, d, st):
    """The main window's commands reach the windows above the map view: a
    Spatial data set named on the command line opens as a map; "Поиск" by a
    code lists what it found in the object window; closing a changed map
    asks "Запись" with its three buttons, once."""
    root, bindir, data = ctx.fresh_bin("shell_wiring")
    legend = os.path.join(data, "legend.sf")
    spatial = os.path.join(data, "legendset.spatial")
    subprocess.run([os.path.join(bindir, "scenario_data"), "spatial", legend, spatial], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    st.check(os.path.exists(spatial), "the legend map is written as a Spatial data set")
    objects = ctx.summary(bindir, legend)[legend]
    codes = {}
    for o in objects:
        codes[o[1]] = codes.get(o[1], 0) + 1
    # A code of the classification (the legend's own objects; the frames and
    # labels of its cells are outside it).
    code = min(c for c in codes if c.startswith("1"))
    log = os.path.join(root, "program.log")
    with Running(st, Program(d, bindir, [spatial], root, log)) as prog:
        prog.wait_window("legendset", timeout=120)
        first_picture(prog)
        st.shot("spatial-set-opened")
        # (The map is open on its work copy, "$$$" in the name, beside it.)
        maps = sorted(f for f in os.listdir(data) if f.lower().startswith("legendset") and f.lower().endswith(".sf")
                      and "$$$" not in f)
        st.check(len(maps) == 1, "the set is imported into a map beside it (%s)" % maps)
        imported = ctx.summary(bindir, os.path.join(data, maps[0]))[os.path.join(data, maps[0])]
        st.check(imported is not None and len(imported) == len(objects),
                 "the map holds the set's %d objects (%d)" % (len(objects), len(imported or [])))

        prog.click(FIND_BUTTON_X, TOOLBAR_Y)
        w = prog.wait_ready("^Поиск$")
        x, y, _, _ = prog.origin(w)
        prog.click(x + 260, y + 202)  # "Маска кода и локализ.": the code
        prog.type(code)
        prog.click(x + 412, y + 202)  # its localisation mask: any
        prog.type("*")
        st.shot("find-by-code")
        prog.key("Return")
        info = prog.wait_ready("Информация по объектам")
        st.check(info is not None, "the search by code %s (%d objects) opens the object window" % (code, codes[code]))
        st.shot("found-objects")
        prog.key("Escape")
        prog.wait_gone("Информация по объектам")

        draw_line(prog)
        st.shot("changed")
        prog.click(22, 27)
        time.sleep(0.5)
        prog.key("Up", "Return")
        ask = prog.wait_ready("^Запись$")
        st.check(ask is not None, "closing the changed map asks \"Запись\"")
        st.shot("save-prompt")
        x, y, _, _ = prog.origin(ask)
        prog.click(x + 256, y + 60)  # "Не сохранять"
        st.check(prog.wait_exit(60), "the program quits after one question")
    # The map was edited on its work copy and the answer declined the save:
    # it reads back with the objects it had.
    after = ctx.summary(bindir, os.path.join(data, maps[0]))[os.path.join(data, maps[0])]
    st.check(after is not None and len(after) == len(objects), "the map reads back after the exit, unchanged")


def answer_questions(prog, st, known, what, timeout=20):
    """After a command: every window that is not one of `known` (a question
    or a report) is shown in a screenshot and answered with Enter (its
    default button); returns their titles."""
    seen = []
    deadline = time.time() + timeout
    quiet = 0
    while time.time() < deadline and quiet < 3:
        extra = [(w, t) for w, t in prog.windows().items() if not any(re.search(k, t) for k in known)]
        if not extra:
            quiet += 1
            time.sleep(0.5)
            continue
        quiet = 0
        w, title = extra[0]
        prog.wait_ready(re.escape(title))
        st.shot(what + "-question")
        seen.append(title)
        prog.key("Return")
        time.sleep(0.5)
    return seen


SEL_TITLE = "Операции с выделенными объектами"


@scenario
def select_and_batch(ctx, d, st):
    """Select by conditions; recode, densify and smooth the selection from the
    selected-objects window; save; the changes are in the files and in the
    reopened maps, and the batch operations left no undo step."""
    root, bindir, data = ctx.fresh_bin("select_and_batch")
    legend, overlap = os.path.join(data, "legend.sf"), os.path.join(data, "overlap.sf")
    before = ctx.summary(bindir, legend)[legend]
    chosen = [o for o in before if o[1].startswith("1000000") and o[2] == 2]
    st.check(len(chosen) > 0, "the legend holds lines of codes 1000000* (%d)" % len(chosen))
    log = os.path.join(root, "program.log")
    with Running(st, Program(d, bindir, [legend, overlap], root, log)) as prog:
        prog.wait_window("legend")
        first_picture(prog)
        prog.click(BUTTON["SEL"], TOOLBAR_Y)
        w = prog.wait_ready(SEL_TITLE)
        x, y, _, _ = prog.origin(w)
        known = [SEL_TITLE, "legend", "Landscribe$"]
        # Page "Выделение 1": code mask 1000000*, then select by the conditions.
        prog.click(x + 53, y + 65)
        prog.click(x + 19, y + 114)
        prog.click(x + 49, y + 151)
        prog.key("ctrl+a")
        prog.type("1000000*")
        prog.click(x + 508, y + 374)
        answer_questions(prog, st, known, "select")
        st.shot("selected")
        # Page "Объекты": recode the selection, densify it, smooth it.
        prog.click(x + 550, y + 65)
        prog.click(x + 72, y + 230)
        prog.key("ctrl+a")
        prog.type("10000014")
        prog.click(x + 19, y + 257)
        prog.click(x + 244, y + 260)
        answer_questions(prog, st, known, "recode")
        prog.click(x + 19, y + 351)
        prog.click(x + 244, y + 354)
        answer_questions(prog, st, known, "densify")
        prog.click(x + 711, y + 203)
        prog.click(x + 934, y + 206)
        answer_questions(prog, st, known, "smooth")
        st.shot("after-operations")
        prog.click(x + 1000, y + 500)
        prog.key("alt+F4")
        prog.wait_gone(SEL_TITLE)
        changed = map_pixels(prog)
        prog.click(BUTTON["undo"], TOOLBAR_Y)
        st.check(map_pixels(prog) == changed, "the batch operations left no undo step (undo changes nothing)")
        prog.click(BUTTON["Зап."], TOOLBAR_Y)
        time.sleep(1)
        st.shot("saved")
    after = {o[0]: o for o in ctx.summary(bindir, legend)[legend]}
    recoded = [o for o in chosen if o[0] in after and after[o[0]][1] == "10000014"]
    st.check(len(recoded) == len(chosen), "every selected line carries the new code (%d of %d)" % (len(recoded), len(chosen)))
    denser = [o for o in chosen if o[0] in after and after[o[0]][4] > o[4]]
    st.check(len(denser) == len(chosen), "every selected line has more points after densifying and smoothing (%d of %d)"
             % (len(denser), len(chosen)))
    others = [o for o in before if o not in chosen]
    kept = [o for o in others if o[0] in after and after[o[0]][1:5] == o[1:5]]
    st.check(len(kept) == len(others), "the objects not selected are unchanged (%d of %d)" % (len(kept), len(others)))
    with Running(st, Program(d, bindir, [legend, overlap], root, log)) as prog:
        prog.wait_window("legend")
        first_picture(prog)
        st.shot("reopened")


def file_menu(prog, item):
    """Chooses the item-th command of the File menu (from 1) by keyboard."""
    prog.click(22, 27)
    time.sleep(0.5)
    prog.key(*(["Down"] * item), "Return")


def open_file_dialog(prog, path, title="Open|Save|Открыть|Сохранить"):
    """Types a whole path into the file dialog and takes it."""
    prog.wait_ready(title)
    prog.type(path)
    prog.key("Return")


def same_objects(a, b):
    """Codes, localisations, parts, points and first points agree."""
    if a is None or b is None or len(a) != len(b):
        return False
    for x, y in zip(sorted(a, key=lambda o: o[0]), sorted(b, key=lambda o: o[0])):
        if x[1:5] != y[1:5] or abs(x[5] - y[5]) > 1e-6 or abs(x[6] - y[6]) > 1e-6:
            return False
    return True


def kml_lines(path):
    """The first coordinate (longitude, latitude) and the vertex count of
    every line GDAL's ogrinfo reads from a KML file."""
    out = subprocess.run(["ogrinfo", "-ro", "-al", path], stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL).stdout.decode("utf-8", "replace")
    lines = []
    for m in re.finditer(r"LINESTRING(?: Z)? \(([^)]*)\)", out):
        pts = [p.split() for p in m.group(1).split(",")]
        lines.append(((float(pts[0][0]), float(pts[0][1])), len(pts)))
    return lines


@scenario
def exchange_and_kml(ctx, d, st):
    """Import a binary SXF and a TXF made by our generators; write the lines
    of a map in degrees to KML from the KML page; GDAL reads the same lines;
    read the KML back through the KML page into a new map."""
    root, bindir, data = ctx.fresh_bin("exchange_and_kml")
    tool = os.path.join(bindir, "scenario_data")
    sxf, txf = os.path.join(data, "sheet.sxf"), os.path.join(data, "places.txf")
    degrees = os.path.join(data, "degrees.sf")
    subprocess.run([tool, "sxf", sxf], check=True)
    subprocess.run([tool, "txf", degrees, txf], check=True)
    log = os.path.join(root, "program.log")
    with Running(st, Program(d, bindir, [os.path.join(data, "legend.sf")], root, log)) as prog:
        prog.wait_window("legend")
        first_picture(prog)
        # "Импортировать из SXF и открыть": the SXF sheet, then the TXF.
        file_menu(prog, 2)
        open_file_dialog(prog, sxf)
        prog.wait_window("sheet")
        first_picture(prog)
        st.shot("sxf-imported")
        sheet = ctx.summary(bindir, os.path.join(data, "sheet.sf"))[os.path.join(data, "sheet.sf")]
        st.check(sheet is not None and [(o[1], o[2], o[3], o[4]) for o in sheet] ==
                 [("10000009", 2, 1, 3), ("10000015", 9, 2, 10), ("10000044", 1, 1, 1), ("10000044", 1, 1, 1)],
                 "the SXF sheet becomes a map of its line, its area with a hole and its two points")
        file_menu(prog, 2)
        open_file_dialog(prog, txf)
        prog.wait_window("places")
        first_picture(prog)
        st.shot("txf-imported")
        places = ctx.summary(bindir, os.path.join(data, "places.sf"))[os.path.join(data, "places.sf")]
        source = ctx.summary(bindir, degrees)[degrees]
        st.check(same_objects(places, source), "the TXF comes back as the map it was written from")
        # The map in degrees, its lines to KML from the KML page.
        file_menu(prog, 1)
        open_file_dialog(prog, degrees)
        prog.wait_window("degrees")
        first_picture(prog)
        prog.click(BUTTON["SEL"], TOOLBAR_Y)
        w = prog.wait_ready(SEL_TITLE)
        x, y, _, _ = prog.origin(w)
        known = [SEL_TITLE, "degrees", "Landscribe$"]
        prog.click(x + 1066, y + 64)
        prog.click(x + 497, y + 280)
        # The message naming the file written has the program's name for
        # its title.
        seen = answer_questions(prog, st, [SEL_TITLE, "degrees"], "kml-written")
        st.check(seen == ["Landscribe"], "one message names the KML file written (%s)" % seen)
        st.shot("kml-page")
        kml = [os.path.join(data, f) for f in os.listdir(data) if f.lower() == "degrees.kml"]
        st.check(len(kml) == 1, "the lines are written to degrees.KML beside the map")
        got = kml_lines(kml[0])
        want = [((o[6], o[5]), o[4]) for o in source if o[2] == 2]
        found = [w_ for w_ in want if any(abs(g[0][0] - w_[0][0]) <= 1e-7 and abs(g[0][1] - w_[0][1]) <= 1e-7
                                          and g[1] == w_[1] for g in got)]
        st.note("ogrinfo reads %d lines; the map has %d" % (len(got), len(want)))
        st.check(len(found) == len(want), "GDAL reads every line at its coordinates (within 1e-7 degrees)")
        # Read back through "Выполнить": the KML file, then the new map's name.
        back = os.path.join(data, "fromkml.sf")
        prog.click(x + 763, y + 295)
        open_file_dialog(prog, kml[0])
        open_file_dialog(prog, back)
        answer_questions(prog, st, known + ["fromkml"], "kml-read")
        prog.wait_window("fromkml", timeout=60)
        first_picture(prog)
        st.shot("kml-read-back")
    read = ctx.summary(bindir, back)[back]
    st.check(read is not None and len(read) >= len(want), "the KML read back makes a map of its objects (%d)"
             % len(read or []))

# The scenario modules register with this module through `import scenarios`:
# run as the main program, it answers to that name too, so that there is one
# scenario table.
sys.modules.setdefault("scenarios", sys.modules[__name__])
import busy_scenario  # noqa: E402,F401
import discard_scenario  # noqa: E402,F401
import hydro_scenario  # noqa: E402,F401
import killed_batch_scenario  # noqa: E402,F401
import measure_scenario  # noqa: E402,F401
import raster_scenario  # noqa: E402,F401
import relief_scenario  # noqa: E402,F401
import sample_scenario  # noqa: E402,F401
import save_prompt_scenario  # noqa: E402,F401
import tidy_folder_scenario  # noqa: E402,F401
import two_programs_scenario  # noqa: E402,F401
import windows_scenario  # noqa: E402,F401

if __name__ == "__main__":
    sys.exit(main())
