#!/usr/bin/env bash
# Races the benchmark rows that the safety of the map writes may slow down
# against an earlier commit, in one run: both trees are built with the
# benchmarks (the earlier one in a work tree of its own under build-compare/),
# then each row runs in interleaved rounds, this tree and the earlier one in
# turn, so that the machine's load falls on both alike. Prints each row's
# median time on both sides and their ratio, and fails when a ratio is past
# the row's bound.
#
#   bench/compare.sh [REV] [ROUNDS]     # REV defaults to 7b3d7bf, ROUNDS to 5
#
# The rows and their bounds (this tree's median over the earlier one's):
#   bench_smallopen  BM_SmallOpen_Kml          2.0   (one KML file a reading)
#   bench_recalc     BM_DeleteDuplicatePoints  1.3   (a whole map rewritten in place)
#   bench_recalc     BM_RecalcGaussToBL        1.3
#   bench_demtools   BM_CoastlineOurs          1.3   (strokes from a DEM into a new map)
#   bench_terrain    BM_DemHeight              ratio to BM_PlainBilinear of the
#                                              same run at most 1.4
set -euo pipefail
cd "$(dirname "$0")/.."
rev="${1:-7b3d7bf}"
rounds="${2:-5}"
bash tools/deps.sh libproj-dev proj-bin libgeos-dev libboost-dev libgdal-dev liblz4-dev libmapnik-dev mapnik-utils \
  libcgal-dev libmpfr-dev libopencv-dev python3
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/landscribe-ccache}" CCACHE_NOHASHDIR=1
jobs="${LS_JOBS:-$(nproc)}"
programs=(bench_smallopen bench_recalc bench_demtools bench_terrain)

build() {  # tree build-dir
  (cd "$1" && CCACHE_BASEDIR="$PWD" cmake -S . -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLS_TESTS=OFF \
     -DLS_BENCH=ON >/dev/null && CCACHE_BASEDIR="$PWD" cmake --build "$2" -j "$jobs" --target "${programs[@]}")
}

base=build-compare/base
if [ ! -d "$base/.git" ] && [ ! -f "$base/.git" ]; then
  mkdir -p build-compare
  git worktree add --detach "$base" "$rev" >/dev/null
else
  git -C "$base" checkout -q --detach "$rev"
fi
build . build-bench
build "$base" build-bench

exec python3 - "$rounds" "$PWD/build-bench/bin" "$PWD/$base/build-bench/bin" <<'PY'
import json, statistics, subprocess, sys

rounds, ours_bin, base_bin = int(sys.argv[1]), sys.argv[2], sys.argv[3]
rows = [  # program, row, bound of ours over the earlier commit
    ("bench_smallopen", "BM_SmallOpen_Kml/", 2.0),
    ("bench_recalc", "BM_DeleteDuplicatePoints/1000000/", 1.3),
    ("bench_recalc", "BM_RecalcGaussToBL/", 1.3),
    ("bench_demtools", "BM_CoastlineOurs/", 1.3),
]
floor = ("bench_terrain", "BM_DemHeight/|BM_PlainBilinear/", 1.4)


def run(binary, program, row):
    out = subprocess.run([f"{binary}/{program}", f"--benchmark_filter={row}", "--benchmark_format=json"],
                         check=True, capture_output=True, text=True).stdout
    return {b["name"]: b["real_time"] for b in json.loads(out)["benchmarks"] if b.get("run_type") == "iteration"}


bad = []
print(f"{'row':44} {'ours ms':>10} {'earlier ms':>11} {'ratio':>7} {'bound':>6}")
for program, row, bound in rows:
    ours, base = [], []
    for _ in range(rounds):
        ours.append(sum(run(ours_bin, program, row).values()))
        base.append(sum(run(base_bin, program, row).values()))
    o, b = statistics.median(ours), statistics.median(base)
    ratio = o / b if b > 0 else float("inf")
    print(f"{program + ' ' + row.rstrip('/'):44} {o:10.2f} {b:11.2f} {ratio:7.2f} {bound:6.2f}")
    if ratio > bound:
        bad.append(row)
program, row, bound = floor
for name, binary in (("ours", ours_bin), ("earlier", base_bin)):
    ratios = []
    for _ in range(rounds):
        t = run(binary, program, row)
        first = lambda prefix: next(v for k, v in t.items() if k.startswith(prefix + "/"))
        ratios.append(first("BM_DemHeight") / first("BM_PlainBilinear"))
    r = statistics.median(ratios)
    print(f"{program + ' BM_DemHeight / BM_PlainBilinear (' + name + ')':44} {r:10.2f} {'':11} {'':7} {bound:6.2f}")
    if name == "ours" and r > bound:
        bad.append("BM_DemHeight")
if bad:
    print("past the bound: " + ", ".join(bad))
    sys.exit(1)
PY
