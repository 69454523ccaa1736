#!/usr/bin/env bash
# kalvora-term reading its input as a stream: check -, hint - and grade on 10 MB of
# four-line blocks, the first answer to an input that goes on, and the memory an endless or
# very long line takes. Prints tab-separated rows like the engine benchmark.
#   stream_bench.sh BUILD_DIR
set -euo pipefail
build=$1
term=$build/app/kalvora-term
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
runs=${KALVORA_BENCH_RUNS:-3}

# Median wall time of the command's runs, in seconds (standard input from $input).
seconds() {
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s.%N)
    "$@" <"$input" >/dev/null || [ $? -le 1 ]
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }'
  done | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

# Peak resident memory of one run, in MB (standard input from $input).
peak_mb() {
  /usr/bin/time -v -o "$work/time.txt" "$@" <"$input" >/dev/null 2>&1 || true
  awk -F': ' '/Maximum resident set size/ { printf "%.1f\n", $2 / 1024 }' "$work/time.txt"
}

row() {  # case, figure, unit, target
  local met
  met=$(awk -v t="$2" -v l="$4" 'BEGIN { print (t <= l) ? "yes" : "NO" }')
  printf 'stream\t%s\t%s %s\t-\t-\t<= %s %s\t%s\n' "$1" "$2" "$3" "$4" "$3" "$met"
}

# Four-line blocks (a task, two steps, an empty line), a wrong one now and then, 10 MB.
awk 'BEGIN {
  for (n = 0; bytes < 10 * 1024 * 1024; ++n) {
    a = n % 9 + 1; b = n % 7 + 2; c = n % 5 + 3; d = n % 4 + 4
    text = sprintf("%d*%d+%d*%d\n%d+%d\n%d\n\n", a, b, c, d, a * b, c * d + (n % 13 == 0),
                   a * b + c * d)
    printf "%s", text
    bytes += length(text)
  }
}' >"$work/blocks.txt"
sed -n '1~4p' "$work/blocks.txt" | sort -u >"$work/sheet.txt"

input=$work/blocks.txt
row "check -: 10 MB of four-line blocks" "$(seconds "$term" check -)" s 5
row "hint -: 10 MB of four-line blocks" "$(seconds "$term" hint -)" s 5
input=/dev/null
row "grade: one file of 10 MB of four-line blocks" \
  "$(seconds "$term" grade --tasks "$work/sheet.txt" "$work/blocks.txt")" s 5
row "grade: one file of 10 MB of four-line blocks, peak memory" \
  "$(peak_mb "$term" grade --tasks "$work/sheet.txt" "$work/blocks.txt")" MB 500

# The first answer while blocks keep coming: the pipeline ends when head has its line.
first_answer() {
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s.%N)
    yes $'2*3+4*5\n6+20\n26\n' | "$term" check - | head -n 1 >/dev/null || true
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }'
  done | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}
row "check -: first answer while yes writes blocks" "$(first_answer)" s 1

# One line of 50 MB, and /dev/zero (one endless line) for three seconds.
awk 'BEGIN { n = 50 * 1024 * 1024; s = "1"; while (length(s) < n) s = s s
            print substr(s, 1, n); print ""; print "2+3" }' >"$work/long.txt"
input=$work/long.txt
row "check -: one line of 50 MB, peak memory" "$(peak_mb "$term" check -)" MB 300
input=$work/long.txt
row "grade: one line of 50 MB, peak memory" \
  "$(peak_mb "$term" grade --tasks "$work/sheet.txt" "$work/long.txt")" MB 500
input=/dev/zero
row "check -: /dev/zero for 3 s, peak memory" "$(peak_mb timeout -s INT 3 "$term" check -)" MB 300
