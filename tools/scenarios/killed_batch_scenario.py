"""A batch edit killed midway: a map of a million objects with an unsaved
line drawn from the palette; "Сглаживание кривыми Безье" over it from the
selected-objects window, the program killed (SIGKILL) while the edit
writes; the program started again on the map, every question answered with
its default button (Enter: the work copies offered are taken, and an exit
while the map is still being drawn goes on), "Выйти" and "Сохранить" on the
prompt: the map's files hold exactly what the map held before the batch
edit, the line included, and nothing is left beside them.

Registered with the scenario table of scenarios.py (which imports this
module); it drives the program only through the screen, the mouse and the
keys.
"""

import os
import re
import signal
import subprocess
import time

import scenarios as scn
from busy_scenario import BEZIER_POINTS, BEZIER_RUN, OBJECTS_TAB
from save_prompt_scenario import SAVE_BUTTON


def left_beside(folder):
    """Work copies, journals and tool copies in the folder."""
    return sorted(f for f in os.listdir(folder) if "$$" in f or f.endswith("~"))


def journals(folder):
    """Journals beside the map that guard a running command: the file
    serves one command after another while the map is open, and its head's
    sum (bytes 40-47) is zero while no command runs."""
    found = []
    for f in os.listdir(folder):
        if not f.endswith(".keep~"):
            continue
        try:
            with open(os.path.join(folder, f), "rb") as j:
                head = j.read(48)
        except OSError:
            continue
        if len(head) == 48 and head[40:48] != bytes(8):
            found.append(f)
    return found


def answer_until_drawn(prog, st, main, timeout):
    """Every question (a window smaller than the main one, which fills the
    screen) is shown in a screenshot once it has the keyboard and answered
    with Enter (its default button), until the main window shows the map
    (its title matches `main`) and nothing else has come for a while; the
    questions' texts are in the screenshots, their titles are returned."""
    seen = []
    deadline = time.time() + timeout
    quiet = 0
    while time.time() < deadline and quiet < 6:
        if not prog.alive():
            raise scn.ScenarioFailed("the program ended while starting again")
        wins = prog.windows()
        asking = [(w, t) for w, t in wins.items() if prog.origin(w)[2] < 1200]
        if not asking:
            quiet = quiet + 1 if any(re.search(main, t) for t in wins.values()) else 0
            time.sleep(0.5)
            continue
        quiet = 0
        w, title = asking[0]
        ready = time.time() + 30
        while prog.active() != int(w) and time.time() < ready:
            time.sleep(0.2)
        time.sleep(0.5)
        st.shot("question")
        seen.append(title)
        prog.key("Return")
        time.sleep(0.5)
    return seen


@scn.scenario
def killed_batch_edit(ctx, d, st):
    """The batch edit killed midway and the program started again on the map."""
    root, bindir, data = ctx.fresh_bin("killed_batch_edit")
    big = os.path.join(data, "million.sf")
    subprocess.run([os.path.join(bindir, "scenario_data"), "big", "1000000", big], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    before = ctx.summary(bindir, big)[big]
    st.check(before is not None and len(before) == 1000000, "the map holds 1,000,000 objects")
    with scn.Running(st, scn.Program(d, bindir, [big], root, os.path.join(root, "program.log"))) as prog:
        prog.wait_window("million", timeout=300)
        scn.first_picture(prog, timeout=600)
        # The unsaved edit: a line drawn from the palette with its code.
        scn.draw_line(prog, settle=True)
        st.shot("edited")
        # The batch edit, killed while its journal is beside the map.
        prog.click(scn.BUTTON["SEL"], scn.TOOLBAR_Y)
        w = prog.wait_ready(scn.SEL_TITLE)
        x, y, _, _ = prog.origin(w)
        prog.click(x + OBJECTS_TAB[0], y + OBJECTS_TAB[1])
        prog.click(x + BEZIER_POINTS[0], y + BEZIER_POINTS[1])
        prog.key("ctrl+a")
        prog.type("200")
        prog.click(x + BEZIER_RUN[0], y + BEZIER_RUN[1])
        deadline = time.time() + 120
        while not journals(data) and prog.alive() and time.time() < deadline:
            time.sleep(0.1)
        st.check(bool(journals(data)), "the batch edit keeps a journal beside the map (%s)" % left_beside(data))
        # Midway: the edit has written for a while.
        time.sleep(2)
        st.shot("batch-edit-running")
        running = bool(journals(data))
        os.killpg(prog.proc.pid, signal.SIGKILL)
        prog.proc.wait()
        st.check(running, "the batch edit was still writing when the program was killed")
    st.note("left by the killed program: %s" % left_beside(data))
    log = os.path.join(root, "program-again.log")
    with scn.Running(st, scn.Program(d, bindir, [big], root, log)) as prog:
        asked = answer_until_drawn(prog, st, "million", 600)
        st.note("answered with Enter: %s" % asked)
        scn.first_picture(prog, timeout=600)
        st.shot("started-again")
        # "Выйти"; "Сохранить" on the save prompt, the default button on
        # any other question.
        scn.quit_from_menu(prog)
        deadline = time.time() + 600
        while prog.alive() and time.time() < deadline:
            asking = [(w, t) for w, t in prog.windows().items() if prog.origin(w)[2] < 1200]
            if not asking:
                time.sleep(0.3)
                continue
            w, title = asking[0]
            ready = time.time() + 30
            while prog.alive() and prog.active() != int(w) and time.time() < ready:
                time.sleep(0.2)
            time.sleep(0.5)
            if not prog.alive():
                break
            if re.search(scn.PROMPT, title):
                st.shot("save-prompt")
                px, py, _, _ = prog.origin(w)
                prog.click(px + SAVE_BUTTON[0], py + SAVE_BUTTON[1])
                st.note("\"Сохранить\" on the save prompt")
            else:
                st.shot("question-at-exit")
                st.note("answered with Enter at the exit: %s" % title)
                prog.key("Return")
            time.sleep(1)
        st.check(prog.wait_exit(60), "the program quits")
    after = ctx.summary(bindir, big)[big]
    st.check(after is not None and len(after) == len(before) + 1,
             "the map holds its objects and the line (%d objects)" % len(after or []))
    st.check(after[:len(before)] == before, "the objects are exactly as before the batch edit")
    st.check(after[-1][1] == "10000009" and after[-1][4] == 3, "the last object is the line drawn (%s)"
             % (after[-1][:5],))
    st.check(left_beside(data) == [], "nothing is left beside the map (%s)" % left_beside(data))
