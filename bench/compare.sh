#!/usr/bin/env bash
# Races the benchmark rows that the safety of the map and raster writes may
# slow down, or make hold more memory, against the earlier commits they are
# held to, in one run, so that a change that costs speed or memory for
# nothing the person sees shows at once.
#
#   bench/compare.sh [REV] [ROUNDS]     # REV: the writes rows' commit (7b3d7bf), ROUNDS 5
#   LS_COMPARE_ROWS=commit bench/compare.sh
#
# Each group of rows is held to a commit of its own: the writes rows to REV,
# the line commit to 20a2c91 (LS_COMPARE_COMMIT_REV), the map open to
# 2c1a541 (LS_COMPARE_OPEN_REV). Each commit's files are taken out of git
# (git archive: no work tree registered, nothing of the repository or of any
# work tree touched) into build-compare/<rev>/src, with this tree's sources
# of the benchmarks raced put over its own, so that both sides run the same
# benchmark with the same arguments; it is built in build-compare/<rev>/build,
# this tree in build-bench, both as bench/run.sh builds (LS_JOBS jobs, default
# nproc). build-compare is removed at the end unless LS_COMPARE_KEEP=1 (then a
# second run builds only what changed).
#
# Each round runs every program once on each side, the two sides in turn
# (which goes first alternates from round to round), so that the machine's
# load falls on both alike. A row's ratio is taken in each round (this
# tree's time over the earlier one's, the two runs side by side), and the
# bound holds the median of those ratios: a round the machine disturbed
# shows as one ratio out of line, and moves the median little. Every round's
# ratio is printed, then the median; the run fails when a median is past its
# bound. A peak memory row runs its benchmark alone, once a side in each
# round, and takes the process's peak resident memory from the system
# (wait4): this tree's over the earlier one's, in MiB.
#
# A row holds only where both sides did the same work: each benchmark checks
# its result against its reference and reports an error (and its program
# exits non-zero) where it differs, and a row fails when, in any round,
# either side's program exited non-zero or its benchmark reported an error,
# or the two sides' results differ: every counter the benchmark gives that
# is not a measure, and its label. A measure is a counter whose name ends in
# _ms, _s, _MB, _MiB, _bytes or _per_second, or holds "ratio"; every other
# counter is a result (digests, counts). Both sides build this tree's
# sources of the benchmarks, so they give the same counters; one given by a
# single side fails the row too. The failures are printed under the row,
# in place of its ratios (same_work in the script below, which every row of
# the table and every peak memory row goes through).
#
# The rows (LS_COMPARE_ROWS: "writes", "commit", "open" or "all", the default):
#  writes, against REV (7b3d7bf):
#   bench_smallopen  BM_SmallOpen_Kml          2.6   (one KML file read into a new map a reading;
#                                              what the safety adds was measured part by part: the
#                                              name's lock file, the build's ".sf" renamed to its
#                                              mark and the build renamed into place, a few system
#                                              calls each, on a reading that is itself a few)
#   bench_smallopen  BM_SmallOpen_MapFileSet   its ratio, the reading of a small map's file set over
#                                              plain reads of the same bytes in the same run, at most
#                                              3 (and the time over REV's shown)
#   bench_recalc     BM_DeleteDuplicatePoints  1.25  (a whole 10^6-object map rewritten in place),
#                                              and its peak memory at most 16 MiB over REV's
#   bench_recalc     BM_RecalcGaussToBL        1.25  (the same, coordinates recalculated), and its
#                                              peak memory at most 16 MiB over REV's
#   bench_recalc     BM_FewPageEdit            (64 objects of that map rewritten in place) its
#                                              journal_ratio, the passes under the map guard over
#                                              those without it in the same run, at most 1.10 (a
#                                              look at the size of each file the command writes and
#                                              a record per range it overwrites, measured part by
#                                              part: the safety's own); its ratio to REV is shown
#                                              (that one wrote through mapped views, which a full
#                                              disk turns into the end of the process)
#   bench_demtools   BM_CoastlineOurs          1.3   (strokes from a DEM into new maps)
#   bench_terrain    BM_DemHeight              1.3, and its time over BM_PlainBilinear's (the plain
#                                              in-memory loop over the same cells) of the same run at
#                                              most 1.4
#  commit, against 20a2c91:
#   bench_linecommit BM_LineCommit             1.05  (a line drawn in the map window committed
#                                              into a 10^6-object map: what keeping the map for an
#                                              interactive edit adds to it)
#  open, against 2c1a541:
#   bench_mapread    BM_MapOpen/1000000        1.1   (a map of 10^6 objects opened and its header
#                                              read: the lock and the journal's look the open adds)
#  journal, against b7b70241 (LS_COMPARE_JOURNAL_REV), the change before a whole-map pass came to
#  journal the whole map: no change slower than the change before:
#   bench_recalc     BM_DeleteDuplicatePoints/1000000  1.10
#   bench_recalc     BM_RecalcGaussToBL                1.10
#                    and, of ours, the bytes each pass wrote to its journal over the bytes of the
#                    map it overwrote (the map object's counts), at most 1.25
#  files, in this tree alone:
#   bench_mapfiles   BM_DeleteByMask           1.5   (10^4 small maps deleted by the utilities' masks
#                    BM_MoveByMask                   as they stand, and moved, under the guard that
#                                              leaves a map a running program has open: its
#                                              guard_ratio, over the same without the guard in the
#                                              same run)
# LS_BENCH_FILES (copies of the KML file, default here 1000) is passed on.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds="${2:-5}"
rows="${LS_COMPARE_ROWS:-all}"
writes_rev="${1:-7b3d7bf}"
commit_rev="${LS_COMPARE_COMMIT_REV:-20a2c91}"
open_rev="${LS_COMPARE_OPEN_REV:-2c1a541}"
writes_programs=(bench_smallopen bench_recalc bench_demtools bench_terrain)
case "$rows" in
  writes|commit|open|journal|files|all) ;;
  *) echo "LS_COMPARE_ROWS is writes, commit, open, journal, files or all, not $rows" >&2; exit 2 ;;
esac
bash tools/deps.sh libproj-dev proj-bin libgeos-dev libboost-dev libgdal-dev liblz4-dev libmapnik-dev mapnik-utils \
  libcgal-dev libmpfr-dev libopencv-dev python3
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/landscribe-ccache}" CCACHE_NOHASHDIR=1
export LS_BENCH_FILES="${LS_BENCH_FILES:-1000}"
jobs="${LS_JOBS:-$(nproc)}"
short() { git rev-parse --verify --short=7 "$1^{commit}"; }

# The groups raced: group name, commit, programs.
groups=()
ours=()
want() { [ "$rows" = all ] || [ "$rows" = "$1" ]; }
if want writes; then groups+=("writes $(short "$writes_rev") ${writes_programs[*]}"); ours+=("${writes_programs[@]}"); fi
if want commit; then groups+=("commit $(short "$commit_rev") bench_linecommit"); ours+=(bench_linecommit); fi
if want open; then groups+=("open $(short "$open_rev") bench_mapread"); ours+=(bench_mapread); fi
if want journal; then ours+=(bench_recalc); fi
# The files rows race nothing earlier: built here with the rest.
if want files; then ours+=(bench_mapfiles); fi

build() {  # source-tree build-dir program...
  local src="$1" dir="$2"
  shift 2
  (cd "$src" && CCACHE_BASEDIR="$PWD" cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLS_TESTS=OFF \
     -DLS_BENCH=ON >/dev/null && CCACHE_BASEDIR="$PWD" cmake --build "$dir" -j "$jobs" --target "$@")
}

if [ "${LS_COMPARE_KEEP:-0}" != 1 ]; then
  trap 'rm -rf build-compare' EXIT
fi
build . build-bench "${ours[@]}"
races=()  # group:commit:earlier-bin
for g in "${groups[@]}"; do
  read -r name sha programs <<<"$g"
  read -ra programs <<<"$programs"
  base="$PWD/build-compare/$sha"
  if [ ! -f "$base/src/CMakeLists.txt" ]; then
    rm -rf "$base/src"
    mkdir -p "$base/src"
    git archive "$sha" | tar -x -C "$base/src"
  fi
  # The same benchmarks on both sides; a file copied only when it differs, so
  # that a kept build is not redone.
  for f in "${programs[@]/%/.cpp}" $(cd bench && ls ./*.h); do
    cmp -s "bench/$f" "$base/src/bench/$f" || cp "bench/$f" "$base/src/bench/$f"
  done
  build "$base/src" "$base/build" "${programs[@]}"
  races+=("$name:$sha:$base/build/bin")
done

# ---- The journal rows: a whole-map pass against the change before it came to journal the whole
# map, its own block (its own commit, build and rounds); its failure is the script's at the end.
journal_status=0
if want journal; then
  jsha=$(short "${LS_COMPARE_JOURNAL_REV:-b7b70241}")
  jbase="$PWD/build-compare/$jsha"
  if [ ! -f "$jbase/src/CMakeLists.txt" ]; then
    rm -rf "$jbase/src"
    mkdir -p "$jbase/src"
    git archive "$jsha" | tar -x -C "$jbase/src"
  fi
  for f in bench_recalc.cpp $(cd bench && ls ./*.h); do
    cmp -s "bench/$f" "$jbase/src/bench/$f" || cp "bench/$f" "$jbase/src/bench/$f"
  done
  build "$jbase/src" "$jbase/build" bench_recalc
  python3 - "$rounds" "$PWD/build-bench/bin" "$jbase/build/bin" "$jsha" <<'PY' || journal_status=1
import json, statistics, subprocess, sys, tempfile

rounds, ours_bin, earlier_bin, sha = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
flt = "BM_DeleteDuplicatePoints/1000000/|BM_RecalcGaussToBL/"
rows = [("BM_DeleteDuplicatePoints/1000000/", 1.10), ("BM_RecalcGaussToBL/", 1.10)]
journal_bound = 1.25  # the bytes a pass writes to its journal over the bytes of the map it overwrites


def run(binary):
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        subprocess.run([f"{binary}/bench_recalc", f"--benchmark_filter={flt}", f"--benchmark_out={out.name}",
                        "--benchmark_out_format=json"], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        got = json.load(out)
    return {b["name"]: b for b in got["benchmarks"] if b.get("run_type") == "iteration"}


def pick(result, prefix):
    return next(b for k, b in result.items() if k.startswith(prefix))


ours, earlier = [], []
for r in range(rounds):
    for side in (("ours", "earlier") if r % 2 == 0 else ("earlier", "ours")):
        (ours if side == "ours" else earlier).append(run(ours_bin if side == "ours" else earlier_bin))
    print(f"journal round {r + 1} of {rounds} done", file=sys.stderr, flush=True)
bad = []
print(f"journal: per round, ours over {sha} (time ratios unless said), then their median")
for prefix, bound in rows:
    o = [pick(t, prefix)["real_time"] for t in ours]
    b = [pick(t, prefix)["real_time"] for t in earlier]
    ratios = [x / y if y > 0 else float("inf") for x, y in zip(o, b)]
    m = statistics.median(ratios)
    name = "bench_recalc " + prefix.rstrip("/")
    print(f"{name:58} {' '.join(f'{x:.3f}' for x in ratios):>{8 * rounds}}  median {m:7.3f}  bound {bound:5.2f}"
          f"{'  past the bound' if m > bound else ''}")
    print(f"{'':58} {statistics.median(o):.2f} / {statistics.median(b):.2f} ms")
    if m > bound:
        bad.append(name)
    journal = [pick(t, prefix).get("journal_MB", 0.0) for t in ours]
    written = [pick(t, prefix).get("overwritten_MB", 0.0) for t in ours]
    if not any(written):
        print(f"{'':58} (no journal counts: {prefix.rstrip('/')} kept nothing)")
        continue
    jr = [j / w for j, w in zip(journal, written)]
    m = statistics.median(jr)
    name = f"bench_recalc {prefix.rstrip('/')} journal / overwritten"
    print(f"{name:58} {' '.join(f'{x:.3f}' for x in jr):>{8 * rounds}}  median {m:7.3f}  bound {journal_bound:5.2f}"
          f"{'  past the bound' if m > journal_bound else ''}")
    print(f"{'':58} {statistics.median(journal):.1f} MB to the journal a pass, "
          f"{statistics.median(written):.1f} MB of the map overwritten")
    if m > journal_bound:
        bad.append(name)
if bad:
    print("past the bound: " + ", ".join(bad))
    sys.exit(1)
PY
fi
# ---- end of the journal rows

# The files rows: the guard over its absence in each run of the program,
# one run a round; each round's ratio, their median, the bound. A row past
# its bound fails the script once the races below are done.
files_status=0
if want files; then
  python3 - "$rounds" "$PWD/build-bench/bin/bench_mapfiles" <<'PY' || files_status=1
import json, statistics, subprocess, sys, tempfile

rounds, program = int(sys.argv[1]), sys.argv[2]
rows = {"BM_DeleteByMask": [], "BM_MoveByMask": []}
bound = 1.5
for r in range(rounds):
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        subprocess.run([program, f"--benchmark_out={out.name}", "--benchmark_out_format=json"], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        got = json.load(out)
    for b in got["benchmarks"]:
        if "error_message" in b:
            raise SystemExit(f"{b['name']}: {b['error_message']}")
        for name, ratios in rows.items():
            if b["name"].startswith(name + "/"):
                ratios.append(b["guard_ratio"])
    print(f"files round {r + 1} of {rounds} done", file=sys.stderr, flush=True)
print("files: per round, under the guard over without it in the same run, then their median")
bad = []
for name, ratios in rows.items():
    m = statistics.median(ratios)
    past = m > bound
    print(f"{'bench_mapfiles ' + name:58} {' '.join(f'{x:.3f}' for x in ratios):>{8 * rounds}}  median {m:7.3f}  "
          f"bound {bound:5.2f}{'  past the bound' if past else ''}")
    if past:
        bad.append(name)
if bad:
    print("past the bound: " + ", ".join(bad))
    sys.exit(1)
PY
fi

python3 - "$rounds" "$PWD/build-bench/bin" "${races[@]}" <<'PY'
import json, os, re, statistics, subprocess, sys, tempfile

rounds, ours_bin = int(sys.argv[1]), sys.argv[2]
races = [s.split(":", 2) for s in sys.argv[3:]]  # (group, commit, earlier bin)
MiB = 1024 * 1024
# Per group: program, its filter, extra arguments, its rows: (name prefix, bound of ours over the
# earlier commit's; None: shown only), and its peak memory rows: (filter, bound of ours over the
# earlier commit's in MiB).
groups = {
    "writes": [
        # What the safety adds to a reading of one KML file into a new map was measured part by
        # part: the name's lock file, a swap mark and the map built beside its name and renamed into
        # place, each a few system calls on a reading that is itself only a few: accepted.
        ("bench_smallopen", "BM_SmallOpen_Kml/|BM_SmallOpen_MapFileSet/", [],
         [("BM_SmallOpen_Kml/", 2.6), ("BM_SmallOpen_MapFileSet/", None)], []),
        ("bench_recalc", "BM_RecalcGaussToBL/|BM_DeleteDuplicatePoints/1000000/|BM_FewPageEdit/", [],
         [("BM_DeleteDuplicatePoints/1000000/", 1.25), ("BM_RecalcGaussToBL/", 1.25), ("BM_FewPageEdit/", None)],
         [("BM_DeleteDuplicatePoints/1000000/", 16.0), ("BM_RecalcGaussToBL/", 16.0)]),
        # The coastline reads the DEM that the correction writes.
        ("bench_demtools", "BM_CorrectionOurs/|BM_CoastlineOurs/", [], [("BM_CoastlineOurs/", 1.3)], []),
        ("bench_terrain", "BM_DemHeight/|BM_PlainBilinear/", [], [("BM_DemHeight/", 1.3)], []),
    ],
    "commit": [("bench_linecommit", "BM_LineCommit/", [], [("BM_LineCommit/", 1.05)], [])],
    "open": [("bench_mapread", "BM_MapOpen/1000000", ["--objects=1000000"], [("BM_MapOpen/1000000", 1.1)], [])],
}
floor_bound = 1.4  # BM_DemHeight over BM_PlainBilinear of the same run
# BM_FewPageEdit under the map guard over without it, in one run: the guard's own costs, measured
# part by part (a look at the size of each file the command writes, a record per range it
# overwrites), are accepted.
journal_bound = 1.10
files_bound = 3.0  # BM_SmallOpen_MapFileSet: a small map's file set read over plain reads of its bytes

units = {}  # row name -> the time unit of its times


# The keys Google Benchmark gives every run; the others are the benchmark's counters.
RUN_KEYS = {"name", "family_index", "per_family_instance_index", "run_name", "run_type", "repetitions",
            "repetition_index", "threads", "iterations", "real_time", "cpu_time", "time_unit", "bytes_per_second",
            "items_per_second", "label", "error_occurred", "error_message", "aggregate_name", "aggregate_unit"}
failures = {}  # (side, group, program) -> what failed in its runs, one line a round


def is_measure(counter):
    return "ratio" in counter or counter.endswith(("_ms", "_s", "_MB", "_MiB", "_bytes", "_per_second"))


def run(binary, program, flt, args, side, group):
    """One run of a program: its rows' times (and journal_ratio, ratio), and for each row its results
    (name#work: the counters that are not measures, and the label) and its error (name#error). A run
    that exits non-zero, or whose report does not read, is noted in failures."""
    # The results go to a file of their own: some programs print their
    # checks after the table.
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        p = subprocess.run([f"{binary}/{program}", f"--benchmark_filter={flt}", f"--benchmark_out={out.name}",
                            "--benchmark_out_format=json"] + args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        try:
            got = json.load(out)
        except ValueError:
            got = {"benchmarks": []}
    if p.returncode != 0 or not got["benchmarks"]:
        # What it said of the failure: its lines naming one, else its last.
        said = p.stderr.decode("utf-8", "replace").strip().splitlines()
        said = [x for x in said if re.search(r"(?i)error|fail|differ|abort", x)][-3:] or said[-1:]
        failures.setdefault((side, group, program), []).append(
            f"{binary}/{program} exited {p.returncode}" + (": " + " / ".join(said) if said else ""))
    rows = {}
    for b in got["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        rows[b["name"]] = b["real_time"]
        units[b["name"]] = b.get("time_unit", "ns")
        for counter in ("journal_ratio", "ratio"):
            if counter in b:
                rows[b["name"] + "#" + counter] = b[counter]
        work = {k: v for k, v in b.items() if k not in RUN_KEYS and not is_measure(k)}
        if b.get("label"):
            work["label"] = b["label"]
        rows[b["name"] + "#work"] = work
        if b.get("error_occurred"):
            rows[b["name"] + "#error"] = b.get("error_message", "")
    return rows


def peak(binary, program, flt, args, side, group):
    """The peak resident memory of the program running the rows of flt alone, in MiB; a run that
    exits non-zero is noted in failures."""
    with open(os.devnull, "wb") as null:
        p = subprocess.Popen([f"{binary}/{program}", f"--benchmark_filter={flt}"] + args, stdout=null, stderr=null)
        _, status, usage = os.wait4(p.pid, 0)
        p.returncode = os.waitstatus_to_exitcode(status)
    if p.returncode != 0:
        failures.setdefault((side, group, program), []).append(
            f"{binary}/{program} --benchmark_filter={flt} exited {p.returncode}")
    return usage.ru_maxrss * 1024 / MiB


def same_work(group, program, prefix, name):
    """Whether both sides of the row `name` did the same work in every round: neither side's program
    failed, neither side's benchmark of the row (its name starting with prefix) reported an error, and
    the two sides' results agree. Where they did not, prints the row with what differs under it and
    notes it as failed: its times compare nothing."""
    wrong = []
    label = {"ours": "ours", "earlier": shas[group]}
    for side in ("ours", "earlier"):
        wrong += [f"{label[side]}: {f}" for f in failures.get((side, group, program), [])]
    ours, earlier = times[("ours", group, program)], times[("earlier", group, program)]
    for r, (o, e) in enumerate(zip(ours, earlier), 1):
        for side, t in (("ours", o), ("earlier", e)):
            names = [k for k in t if k.startswith(prefix) and "#" not in k]
            if not names:
                wrong.append(f"round {r}: {label[side]} gave no result")
            for k in names:
                if k + "#error" in t:
                    wrong.append(f"round {r}: {label[side]} reported an error: {t[k + '#error']}")
        for k in sorted(set(k for k in o if k.startswith(prefix) and k.endswith("#work")) |
                        set(k for k in e if k.startswith(prefix) and k.endswith("#work"))):
            a, b = o.get(k, {}), e.get(k, {})
            for c in sorted(set(a) | set(b)):
                if a.get(c) != b.get(c):
                    wrong.append(f"round {r}: {c} {a.get(c, 'not given')} (ours) against {b.get(c, 'not given')}"
                                 f" ({label['earlier']})")
    if wrong:
        print(f"{name:58} the two sides did different work")
        for w in dict.fromkeys(wrong):
            print(f"{'':4}{w}")
        bad.append(f"{name} (different work)")
    return not wrong


def pick(times, prefix, suffix=""):
    return next(v for k, v in times.items() if k.startswith(prefix) and (k.endswith(suffix) if suffix else "#" not in k))


shas = {group: sha for group, sha, _ in races}
times = {}  # (side, group, program) -> one dict of row times per round
peaks = {}  # (side, group, program, filter) -> one peak per round
for r in range(rounds):
    for group, sha, base_bin in races:
        for program, flt, args, _, memory in groups[group]:
            sides = [("ours", ours_bin), ("earlier", base_bin)]
            for side, binary in sides if r % 2 == 0 else list(reversed(sides)):
                times.setdefault((side, group, program), []).append(run(binary, program, flt, args, side, group))
            for mflt, _ in memory:
                for side, binary in sides if r % 2 == 0 else list(reversed(sides)):
                    peaks.setdefault((side, group, program, mflt), []).append(
                        peak(binary, program, mflt, args, side, group))
    print(f"round {r + 1} of {rounds} done", file=sys.stderr, flush=True)

bad = []


def show(name, values, bound, fmt="{:.3f}"):
    """One row: each round's value, their median, the bound; notes it when past."""
    m = statistics.median(values)
    past = bound is not None and m > bound
    each = " ".join(fmt.format(x) for x in values)
    shown = f"{bound:.2f}" if bound is not None else "-"
    print(f"{name:58} {each:>{8 * rounds}}  median {fmt.format(m):>7}  bound {shown:>5}{'  past the bound' if past else ''}")
    if past:
        bad.append(name)


for group, sha, _ in races:
    print(f"{group}: per round, ours over {sha} (time ratios unless said), then their median; the medians of ours / {sha}")
    for program, _, _, rowlist, memory in groups[group]:
        ours, earlier = times[("ours", group, program)], times[("earlier", group, program)]
        for prefix, bound in rowlist:
            name = program + " " + prefix.rstrip("/")
            if not same_work(group, program, prefix, name):
                continue
            o = [pick(t, prefix) for t in ours]
            b = [pick(t, prefix) for t in earlier]
            show(name, [x / y if y > 0 else float("inf") for x, y in zip(o, b)], bound)
            unit = next((u for k, u in units.items() if k.startswith(prefix)), "")
            print(f"{'':58} {statistics.median(o):.2f} / {statistics.median(b):.2f} {unit}")
        for mflt, bound in memory:
            if not same_work(group, program, mflt, f"{program} {mflt.rstrip('/')} peak memory"):
                continue
            o, b = peaks[("ours", group, program, mflt)], peaks[("earlier", group, program, mflt)]
            show(f"{program} {mflt.rstrip('/')} peak memory over {sha}, MiB", [x - y for x, y in zip(o, b)], bound,
                 "{:+.1f}")
            print(f"{'':58} {statistics.median(o):.1f} / {statistics.median(b):.1f} MiB")
        if any((side, group, program) in failures for side in ("ours", "earlier")):
            continue  # its rows above failed; the ratios within a run compare nothing
        if program == "bench_smallopen":
            show("bench_smallopen BM_SmallOpen_MapFileSet over plain reads",
                 [pick(t, "BM_SmallOpen_MapFileSet/", "#ratio") for t in ours], files_bound)
        if program == "bench_recalc":
            show("bench_recalc BM_FewPageEdit under the guard / without",
                 [pick(t, "BM_FewPageEdit/", "#journal_ratio") for t in ours], journal_bound)
        if program == "bench_terrain":
            for side in ("ours", "earlier"):
                label = sha if side == "earlier" else side
                show(f"bench_terrain BM_DemHeight / BM_PlainBilinear ({label})",
                     [pick(t, "BM_DemHeight/") / pick(t, "BM_PlainBilinear/") for t in times[(side, group, program)]],
                     floor_bound if side == "ours" else None)
if bad:
    print("failed: " + ", ".join(bad))
    sys.exit(1)
PY
[ "$journal_status" = 0 ] && [ "$files_status" = 0 ]
