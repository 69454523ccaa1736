#!/usr/bin/env bash
# The whole program on an X server (run it under xvfb-run): start to first painted window
# (with the probe, and with hyperfine), peak memory with /usr/bin/time -v, each against the empty Qt window; then
# one click on each paste in the real window. Prints tab-separated rows like the engine
# benchmark.   program_bench.sh BUILD_DIR
set -euo pipefail
build=$1
probe=$build/bench/first_paint_probe
empty=$build/bench/kalvora_bench_empty_window
label=$build/bench/kalvora_bench_label_window
kalvora=$build/app/kalvora
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

# Start to first paint, from outside the program: the probe starts it, takes the time of
# its first drawing into a window, and kills it. Median of the runs, in milliseconds.
runs=${KALVORA_BENCH_RUNS:-15}
first_paint() {
  "$probe" -- "$1" >/dev/null  # warm-up
  for _ in $(seq "$runs"); do "$probe" -- "$1"; done |
    sort -n | awk '{ v[NR] = $1 } END { printf "%.1f\n", v[int((NR + 1) / 2)] / 1000 }'
}
start=("$(first_paint "$empty")" "$(first_paint "$label")" "$(first_paint "$kalvora")")

# The same with hyperfine, over the whole life a user sees: start, first paint, and the
# window closed as a user closes it (the probe sends WM_DELETE_WINDOW and waits).
hyperfine -N --warmup 2 --runs "$runs" --export-csv "$work/life.csv" --style none \
  --output null "$probe --close -- $empty" "$probe --close -- $kalvora" >/dev/null
# command,mean,stddev,median,...: the medians, in milliseconds.
mapfile -t life < <(awk -F, 'NR > 1 { printf "%.1f\n", $4 * 1000 }' "$work/life.csv")

# Peak memory: the probe closes the window after its first paint, as a user would, and
# /usr/bin/time reports the program's maximum resident set size. Median of five.
peak() {
  for _ in 1 2 3 4 5; do
    "$probe" --close -- /usr/bin/time -v -o "$work/time.txt" "$1" >/dev/null
    awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt"
  done | sort -n | sed -n 3p
}
empty_kb=$(peak "$empty")
label_kb=$(peak "$label")
kalvora_kb=$(peak "$kalvora")

ratio=$(awk -v a="${start[2]}" -v b="${start[0]}" 'BEGIN { printf "%.2f", a / b }')
met=$(awk -v r="$ratio" 'BEGIN { print (r <= 1.2) ? "yes" : "NO" }')
printf 'program\tstart to first paint (median)\t%s ms\tempty window %s ms\t%sx\t<= 1.2x\t%s\n' \
  "${start[2]}" "${start[0]}" "$ratio" "$met"
printf 'program\tstart to first paint (median)\t%s ms\twindow with one label %s ms\t%sx\t-\t-\n' \
  "${start[2]}" "${start[1]}" "$(awk -v a="${start[2]}" -v b="${start[1]}" 'BEGIN { printf "%.2f", a / b }')"
printf 'program\tstart, first paint, close (hyperfine median)\t%s ms\tempty window %s ms\t%sx\t-\t-\n' \
  "${life[1]}" "${life[0]}" "$(awk -v a="${life[1]}" -v b="${life[0]}" 'BEGIN { printf "%.2f", a / b }')"
mb() { awk -v k="$1" 'BEGIN { printf "%.1f MB", k / 1024 }'; }
extra=$(awk -v a="$kalvora_kb" -v b="$empty_kb" 'BEGIN { printf "%+.1f MB", (a - b) / 1024 }')
met=$(awk -v a="$kalvora_kb" -v b="$empty_kb" 'BEGIN { print (a - b <= 5 * 1024) ? "yes" : "NO" }')
printf 'program\tpeak memory to first paint\t%s\tempty window %s\t%s\t<= +5 MB\t%s\n' \
  "$(mb "$kalvora_kb")" "$(mb "$empty_kb")" "$extra" "$met"
printf 'program\tpeak memory to first paint\t%s\twindow with one label %s\t%s\t-\t-\n' \
  "$(mb "$kalvora_kb")" "$(mb "$label_kb")" \
  "$(awk -v a="$kalvora_kb" -v b="$label_kb" 'BEGIN { printf "%+.1f MB", (a - b) / 1024 }')"

"$build/bench/kalvora_bench_click" 2>/dev/null
