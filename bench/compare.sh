#!/usr/bin/env bash
# Races the benchmark rows that the safety of the map and raster writes may
# slow down against an earlier commit, in one run, so that a change that
# costs speed for nothing the person sees shows at once.
#
#   bench/compare.sh [REV] [ROUNDS]     # REV defaults to 7b3d7bf, ROUNDS to 5
#   LS_COMPARE_ROWS=commit bench/compare.sh 20a2c91e
#
# The earlier commit's files are taken out of git (git archive: no work tree
# registered, nothing of the repository or of any work tree touched) into
# build-compare/<rev>/src, with this tree's sources of the benchmarks raced
# put over its own, so that both sides run the same benchmark with the same
# arguments; it is built in build-compare/<rev>/build, this tree in
# build-bench, both as bench/run.sh builds (LS_JOBS jobs, default nproc).
# build-compare/<rev> is removed at the end unless LS_COMPARE_KEEP=1 (then
# a second run builds only what changed).
#
# Each round runs every program once on each side, the two sides in turn
# (which goes first alternates from round to round), so that the machine's
# load falls on both alike. A row's ratio is taken in each round (this
# tree's time over the earlier one's, the two runs side by side), and the
# bound holds the median of those ratios: a round the machine disturbed
# shows as one ratio out of line, and moves the median little. Every round's
# ratio is printed, then the median; the run fails when a median is past its
# bound.
#
# The rows (LS_COMPARE_ROWS: "writes", the default, "commit", or "all"):
#  writes:
#   bench_smallopen  BM_SmallOpen_Kml          2.0   (one KML file read into a new map a reading)
#   bench_recalc     BM_DeleteDuplicatePoints  1.25  (a whole 10^6-object map rewritten in place)
#   bench_recalc     BM_RecalcGaussToBL        1.25  (the same, coordinates recalculated)
#   bench_recalc     BM_FewPageEdit            (64 objects of that map rewritten in place) its
#                                              journal_ratio, the passes under the map guard over
#                                              those without it in the same run, at most 1.03; its
#                                              ratio to the earlier commit is shown (that one
#                                              wrote through mapped views, which a full disk turns
#                                              into the end of the process)
#   bench_demtools   BM_CoastlineOurs          1.3   (strokes from a DEM into new maps)
#   bench_terrain    BM_DemHeight              1.3, and its time over BM_PlainBilinear's (the plain
#                                              in-memory loop over the same cells) of the same run at
#                                              most 1.4
#  commit:
#   bench_linecommit BM_LineCommit             1.05  (a line drawn in the map window committed
#                                              into a 10^6-object map: what keeping the map for an
#                                              interactive edit adds to it)
# LS_BENCH_FILES (copies of the KML file, default here 1000) is passed on.
set -euo pipefail
cd "$(dirname "$0")/.."
rev="${1:-7b3d7bf}"
rounds="${2:-5}"
rows="${LS_COMPARE_ROWS:-writes}"
case "$rows" in
  writes) programs=(bench_smallopen bench_recalc bench_demtools bench_terrain) ;;
  commit) programs=(bench_linecommit) ;;
  all) programs=(bench_smallopen bench_recalc bench_demtools bench_terrain bench_linecommit) ;;
  *) echo "LS_COMPARE_ROWS is writes, commit or all, not $rows" >&2; exit 2 ;;
esac
bash tools/deps.sh libproj-dev proj-bin libgeos-dev libboost-dev libgdal-dev liblz4-dev libmapnik-dev mapnik-utils \
  libcgal-dev libmpfr-dev libopencv-dev python3
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/landscribe-ccache}" CCACHE_NOHASHDIR=1
export LS_BENCH_FILES="${LS_BENCH_FILES:-1000}"
jobs="${LS_JOBS:-$(nproc)}"
sha="$(git rev-parse --verify --short=7 "$rev^{commit}")"

build() {  # source-tree build-dir
  (cd "$1" && CCACHE_BASEDIR="$PWD" cmake -S . -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLS_TESTS=OFF \
     -DLS_BENCH=ON >/dev/null && CCACHE_BASEDIR="$PWD" cmake --build "$2" -j "$jobs" --target "${programs[@]}")
}

base="$PWD/build-compare/$sha"
if [ "${LS_COMPARE_KEEP:-0}" != 1 ]; then
  trap 'rm -rf "$base"; rmdir build-compare 2>/dev/null || true' EXIT
fi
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
build . build-bench
build "$base/src" "$base/build"

python3 - "$rounds" "$PWD/build-bench/bin" "$base/build/bin" "$sha" "$rows" <<'PY'
import json, statistics, subprocess, sys, tempfile

rounds, ours_bin, base_bin, sha, rows = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5]
# program, its filter, and its rows: (name prefix, bound of ours over the earlier commit's)
writes = [
    ("bench_smallopen", "BM_SmallOpen_Kml/", [("BM_SmallOpen_Kml/", 2.0)]),
    ("bench_recalc", "BM_RecalcGaussToBL/|BM_DeleteDuplicatePoints/1000000/|BM_FewPageEdit/",
     [("BM_DeleteDuplicatePoints/1000000/", 1.25), ("BM_RecalcGaussToBL/", 1.25), ("BM_FewPageEdit/", None)]),
    # The coastline reads the DEM that the correction writes.
    ("bench_demtools", "BM_CorrectionOurs/|BM_CoastlineOurs/", [("BM_CoastlineOurs/", 1.3)]),
    ("bench_terrain", "BM_DemHeight/|BM_PlainBilinear/", [("BM_DemHeight/", 1.3)]),
]
commit = [("bench_linecommit", "BM_LineCommit/", [("BM_LineCommit/", 1.05)])]
programs = {"writes": writes, "commit": commit, "all": writes + commit}[rows]
floor_bound = 1.4  # BM_DemHeight over BM_PlainBilinear of the same run
journal_bound = 1.03  # BM_FewPageEdit under the map guard over without it, in one run


def run(binary, program, flt):
    # The results go to a file of their own: some programs print their
    # checks after the table.
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        subprocess.run([f"{binary}/{program}", f"--benchmark_filter={flt}", f"--benchmark_out={out.name}",
                        "--benchmark_out_format=json"], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        got = json.load(out)
    rows = {b["name"]: b["real_time"] for b in got["benchmarks"] if b.get("run_type") == "iteration"}
    for b in got["benchmarks"]:
        if b.get("run_type") == "iteration":
            units[b["name"]] = b.get("time_unit", "ns")
            if "journal_ratio" in b:
                rows[b["name"] + "#journal_ratio"] = b["journal_ratio"]
    return rows


units = {}  # row name -> the time unit of its times


def pick(times, prefix, suffix=""):
    return next(v for k, v in times.items() if k.startswith(prefix) and (k.endswith(suffix) if suffix else "#" not in k))


times = {}  # (side, program) -> one dict of row times per round
for r in range(rounds):
    for program, flt, _ in programs:
        sides = [("ours", ours_bin), ("earlier", base_bin)]
        for side, binary in sides if r % 2 == 0 else reversed(sides):
            times.setdefault((side, program), []).append(run(binary, program, flt))
    print(f"round {r + 1} of {rounds} done", file=sys.stderr, flush=True)

bad = []


def show(name, ratios, bound, unit="ratio"):
    """One row: each round's ratio, their median, the bound; notes it when past."""
    m = statistics.median(ratios)
    past = bound is not None and m > bound
    each = " ".join(f"{x:.3f}" for x in ratios)
    shown = f"{bound:.2f}" if bound is not None else "-"
    print(f"{name:58} {each:>{7 * rounds}}  median {m:6.3f}  bound {shown:>5}{'  past the bound' if past else ''}")
    if past:
        bad.append(name)


print(f"per round: ours over {sha} (time ratios unless said), then their median; the medians of ours / {sha}")
for program, _, rowlist in programs:
    ours, earlier = times[("ours", program)], times[("earlier", program)]
    for prefix, bound in rowlist:
        o = [pick(t, prefix) for t in ours]
        b = [pick(t, prefix) for t in earlier]
        name = program + " " + prefix.rstrip("/")
        show(name, [x / y if y > 0 else float("inf") for x, y in zip(o, b)], bound)
        unit = next((u for k, u in units.items() if k.startswith(prefix)), "")
        print(f"{'':58} {statistics.median(o):.2f} / {statistics.median(b):.2f} {unit}")
    if program == "bench_recalc":
        show("bench_recalc BM_FewPageEdit under the guard / without",
             [pick(t, "BM_FewPageEdit/", "#journal_ratio") for t in ours], journal_bound)
    if program == "bench_terrain":
        for side in ("ours", "earlier"):
            label = sha if side == "earlier" else side
            show(f"bench_terrain BM_DemHeight / BM_PlainBilinear ({label})",
                 [pick(t, "BM_DemHeight/") / pick(t, "BM_PlainBilinear/") for t in times[(side, program)]],
                 floor_bound if side == "ours" else None)
if bad:
    print("past the bound: " + ", ".join(bad))
    sys.exit(1)
PY
