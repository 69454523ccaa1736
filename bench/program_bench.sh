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
# The program keeps its work in a data folder: an empty one of its own, never the user's.
export KALVORA_DATA_DIR=$work/data-empty
mkdir "$KALVORA_DATA_DIR"

# Start to first paint, from outside the program: the probe starts it, takes the time of
# its first drawing into a window, and kills it. The programs take turns, one start each per
# round, so that a slower spell of the shared machine falls on all of them alike. Median of
# the runs in milliseconds, a line per program in the order given.
runs=${KALVORA_BENCH_RUNS:-15}
first_paint() {
  local program
  : >"$work/starts"
  for program in "$@"; do "$probe" -- "$program" >/dev/null; done  # warm-up
  for _ in $(seq "$runs"); do
    for program in "$@"; do
      printf '%s\t%s\n' "$program" "$("$probe" -- "$program")" >>"$work/starts"
    done
  done
  for program in "$@"; do
    awk -F'\t' -v p="$program" '$1 == p { print $2 }' "$work/starts" | sort -n |
      awk '{ v[NR] = $1 } END { printf "%.1f\n", v[int((NR + 1) / 2)] / 1000 }'
  done
}
mapfile -t start < <(first_paint "$empty" "$label" "$kalvora")

# The same with hyperfine, over the whole life a user sees: start, first paint, and the
# window closed as a user closes it (the probe sends WM_DELETE_WINDOW and waits).
hyperfine -N --warmup 2 --runs "$runs" --export-csv "$work/life.csv" --style none \
  --output null "$probe --close -- $empty" "$probe --close -- $kalvora" >/dev/null
# command,mean,stddev,median,...: the medians, in milliseconds.
mapfile -t life < <(awk -F, 'NR > 1 { printf "%.1f\n", $4 * 1000 }' "$work/life.csv")

# Peak memory: the probe closes the window after its first paint, as a user would, and
# /usr/bin/time reports the program's maximum resident set size. The programs take turns, as
# above; median of five, in kB, a line per program.
peak() {
  local program
  : >"$work/peaks"
  for _ in 1 2 3 4 5; do
    for program in "$@"; do
      "$probe" --close -- /usr/bin/time -v -o "$work/time.txt" "$program" >/dev/null
      awk -F': ' -v p="$program" '/Maximum resident set size/ { printf "%s\t%s\n", p, $2 }' \
        "$work/time.txt" >>"$work/peaks"
    done
  done
  for program in "$@"; do
    awk -F'\t' -v p="$program" '$1 == p { print $2 }' "$work/peaks" | sort -n | sed -n 3p
  done
}
mapfile -t peaks < <(peak "$empty" "$label" "$kalvora")
empty_kb=${peaks[0]}
label_kb=${peaks[1]}
kalvora_kb=${peaks[2]}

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

# Start-up with a full data folder: a kept display of 10 MB (blocks of a task, the program's
# steps and a line typed, with umlauts) and a practice record of 100,000 entries, against the
# empty folder.
full=$work/data-full
mkdir "$full"
awk 'BEGIN {
  for (block = 0; bytes < 10 * 1024 * 1024; ++block) {
    text = sprintf("%d*(%d+3)-%d*2\n%d*%d-%d*2\nÜbung für Jörg\n\n", block % 20, block % 7,
                   block % 11, block % 20, block % 7 + 3, block % 11)
    printf "%s", text
    bytes += length(text)
  }
}' >"$work/text"
# Who wrote each paragraph: the task, the program's step, the learner's two lines.
awk -v blocks="$(grep -c '^Übung' "$work/text")" \
  'BEGIN { for (i = 0; i < blocks; ++i) printf "tspp" }' >"$work/roles"
{
  printf 'Kalvora work 1\n{"text":%d,"roles":%d,"caret":0,' "$(wc -c <"$work/text")" \
    "$(wc -c <"$work/roles")"
  printf '"level":{"current":2,"row":1,"tasks":[["2*(3+4)",2]]},"name":"Jörg"}\n'
  cat "$work/text" "$work/roles"
} >"$full/work.kalvora"
awk 'BEGIN {
  for (i = 0; i < 100000; ++i)
    printf "{\"time\":\"2026-%02d-%02dT16:%02d:00+01:00\",\"task\":\"%d+%d*%d\",\"level\":%d,\"result\":\"%s\",\"reason\":\"%s\",\"rule\":\"\",\"hints\":0,\"seconds\":%d}\n",
      1 + i % 12, 1 + i % 28, i % 60, i % 20, i % 9, i % 5, 1 + i % 3,
      (i % 4 ? "finished" : "wrong"), (i % 4 ? "" : "value"), i % 300
}' >"$full/record.jsonl"
empty_start=$(first_paint "$kalvora")
full_start=$(KALVORA_DATA_DIR=$full first_paint "$kalvora")
ratio=$(awk -v a="$full_start" -v b="$empty_start" 'BEGIN { printf "%.2f", a / b }')
met=$(awk -v r="$ratio" 'BEGIN { print (r <= 1.5) ? "yes" : "NO" }')
printf 'program\tstart to first paint, 10 MB display and 100,000 record entries kept\t%s ms\tempty data folder %s ms\t%sx\t<= 1.5x\t%s\n' \
  "$full_start" "$empty_start" "$ratio" "$met"

"$build/bench/kalvora_bench_click" 2>/dev/null
