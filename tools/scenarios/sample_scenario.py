"""The sample maps as a new user meets them: the sample sheet with the
legend, the hydrography sample and the relief sample drawn in their
classification's styles (no object in the purple of "no class"), and the
pictures of the README's first steps taken from the sample sheet.

Registered with the scenario table of scenarios.py (which imports this
module); it drives the program only through the screen, the mouse and the
keys.
"""

import os
import shutil
import subprocess
import time

import scenarios as scn

# What "no class" draws with.
PURPLE = (128, 0, 128)
# The colours of the sample classification's topographic styles.
WATER = (0, 128, 208)
RELIEF = (176, 88, 24)
# The settlement on the screen with the whole sample sheet in view.
SETTLEMENT = (430, 745)
MIDDLE = (800, 570)
# A spot height west of the settlement, zoomed in.
SPOT_HEIGHT = (310, 692)
# Where the README takes its pictures, and their size there.
README_PICTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs", "first-steps")
PICTURE_SIZE = "800x600"


def count(screen, colour, region=scn.MAP, step=2):
    return screen.colours(*region, step=step).get(colour, 0)


def look(st, prog, what):
    """Screenshot of the settled map; the picture's purple and styled pixels
    checked."""
    s = prog.settle(region=scn.MAP)
    path = st.shot(what)
    purple, water, relief = count(s, PURPLE), count(s, WATER), count(s, RELIEF)
    st.note("%s: %d water, %d relief, %d purple pixels (every second one counted)" % (what, water, relief, purple))
    st.check(purple == 0, "no object of %s is drawn in the style of \"no class\"" % what)
    st.check(water > 50 and relief > 50, "%s draws its water in blue and its relief in brown" % what)
    return path


def readme_picture(path, name):
    """The screenshot, scaled, as a README picture (only when ImageMagick's
    convert is there; the scenario does not depend on it)."""
    if shutil.which("convert") and os.environ.get("LS_README_PICTURES"):
        subprocess.run(["convert", path, "-resize", PICTURE_SIZE + "!", os.path.join(README_PICTURES, name)],
                       check=True)


@scn.scenario
def sample_maps(ctx, d, st):
    """The sample sheet with the legend as ./run.sh opens them; the
    information window over a spot height; a line drawn with the palette;
    the selected-objects window; then the hydrography and relief samples.
    With LS_README_PICTURES set, the pictures of the README's first steps
    are written again from this run."""
    root, bindir, data = ctx.fresh_bin("sample_maps")
    sheet, legend = os.path.join(data, "sample_sheet.sf"), os.path.join(data, "legend.sf")
    log = os.path.join(root, "program.log")
    with scn.Running(st, scn.Program(d, bindir, [sheet, legend], root, log)) as prog:
        prog.wait_window("sample_sheet")
        scn.first_picture(prog)
        # The legend lies far from the sheet: the view shows the sheet alone
        # once it is the whole view of the first map.
        shot = look(st, prog, "sample-sheet")
        readme_picture(shot, "1-samples.png")
        # The settlement by the river, closer.
        # (A zoom brings the point under the cursor to the middle.)
        prog.move(*SETTLEMENT)
        prog.key("KP_Add")
        prog.move(*MIDDLE)
        prog.key("KP_Add")
        look(st, prog, "sample-sheet-zoomed")

        # The information window over a spot height: its attributes with
        # their names.
        prog.click(scn.BUTTON["i"], scn.TOOLBAR_Y)
        prog.click(*SPOT_HEIGHT)
        info = prog.wait_ready("Информация по объектам")
        st.check(info is not None, "the information window lists the objects under the cursor")
        shot = st.shot("object-information")
        readme_picture(shot, "2-object-information.png")
        # "Добавить" lists the classification's attributes by their names.
        x, y, _, _ = prog.origin(info)
        prog.click(x + 325, y + 38)
        prog.wait_ready("Добавить атрибут")
        st.shot("add-attribute")
        prog.key("Escape")
        prog.wait_gone("Добавить атрибут")
        prog.key("Escape")
        prog.wait_gone("Информация по объектам")

        # A field road drawn with the palette.
        pal = scn.palette(prog)
        scn.palette_tool(prog, pal, 40, 35)
        scn.draw(prog, [(700, 1000), (820, 1060), (960, 1020), (1100, 1080)])
        scn.commit_with_code(prog, "62310000", 2)
        shot = st.shot("drawing")
        readme_picture(shot, "3-drawing.png")
        prog.click(pal[0] + 700, pal[1] + 13)
        prog.key("alt+F4")
        prog.wait_gone("Инструменты редактирования")

        prog.click(scn.BUTTON["SEL"], scn.TOOLBAR_Y)
        prog.wait_ready(scn.SEL_TITLE)
        shot = st.shot("selected-objects")
        readme_picture(shot, "4-selected-objects.png")

    tool = os.path.join(bindir, "scenario_data")
    for name, points in (("hydro", "25"), ("relief", "7")):
        path = os.path.join(data, name + ".sf")
        subprocess.run([tool, "hydro", path, points], check=True)
        with scn.Running(st, scn.Program(d, bindir, [path], root, log)) as prog:
            prog.wait_window(name)
            scn.first_picture(prog, timeout=120, step=2, min_colours=2, quiet=2)
            look(st, prog, name + "-sample")
