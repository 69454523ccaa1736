#!/usr/bin/env bash
# The teacher's commands of kalvora-term: a worksheet of 100 level-3 tasks (PDF and text),
# one of 1000 with its key in a file of its own, and grade on a class of 30 pupils' files of
# 1 MB each and on one file of 10 MB. Prints tab-separated rows like the engine benchmark.
#   teacher_bench.sh BUILD_DIR
set -euo pipefail
build=$1
term=$build/app/kalvora-term
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
runs=${KALVORA_BENCH_RUNS:-5}

# Median wall time of the command's runs, in seconds.
seconds() {
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }'
  done | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

# Peak resident memory of one run, in MB.
peak_mb() {
  /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null
  awk -F': ' '/Maximum resident set size/ { printf "%.1f MB", $2 / 1024 }' "$work/time.txt"
}

row() {  # case, figure, target seconds
  local met
  met=$(awk -v t="$2" -v l="$3" 'BEGIN { print (t <= l) ? "yes" : "NO" }')
  printf 'teacher\t%s\t%s s\t-\t-\t<= %s s\t%s\n' "$1" "$2" "$3" "$met"
}

sheet=(sheet --level 3 --count 100 --seed 1)
if "$term" "${sheet[@]}" --output "$work/blatt.pdf" 2>/dev/null; then
  row "sheet: 100 tasks of level 3 with the key, PDF" \
    "$(seconds "$term" "${sheet[@]}" --output "$work/blatt.pdf")" 2
fi
row "sheet: 100 tasks of level 3, text" \
  "$(seconds "$term" "${sheet[@]}" --format text --output "$work/blatt.txt")" 2
# The most tasks a sheet holds, the key in a file of its own: about 150 pages in all.
big=(sheet --level 3 --count 1000 --seed 1 --output "$work/tausend.pdf" --key "$work/tausend-key.pdf")
if "$term" "${big[@]}" 2>/dev/null; then
  row "sheet: 1000 tasks of level 3, PDF and the key's PDF" "$(seconds "$term" "${big[@]}")" 5
fi

# A pupil's work: the key of the sheet, with a wrong line in every fifth block, every seventh
# block stopped after its second line, and a name line; repeated up to the size wanted.
"$term" "${sheet[@]}" --format text --output "$work/blatt.txt"
grep -v '^#' "$work/blatt.txt" | "$term" steps - >"$work/key.txt"
awk 'BEGIN { RS = ""; ORS = "\n\n" }
     { n++; split($0, l, "\n"); out = l[1]
       for (i = 2; i in l; i++) {
         if (n % 7 == 0 && i > 2) break
         out = out "\n" ((n % 5 == 0 && i == 2) ? "0" : l[i])
       }
       print out }' "$work/key.txt" >"$work/round.txt"
pupil_file() {  # file, bytes
  printf '# Kalvora: Schüler, 4b\n' >"$1"
  while [ "$(stat -c %s "$1")" -lt "$2" ]; do cat "$work/round.txt" >>"$1"; done
}
mkdir "$work/class"
pupil_file "$work/class/pupil01.txt" $((1024 * 1024))
for i in $(seq -w 2 30); do cp "$work/class/pupil01.txt" "$work/class/pupil$i.txt"; done
pupil_file "$work/big.txt" $((10 * 1024 * 1024))

row "grade: 30 files of 1 MB, with --summary" \
  "$(seconds "$term" grade --tasks "$work/blatt.txt" --summary "$work"/class/*.txt)" 10
row "grade: one file of 10 MB" "$(seconds "$term" grade --tasks "$work/blatt.txt" "$work/big.txt")" 10
printf 'teacher\tgrade: one file of 10 MB, peak memory\t%s\t-\t-\t-\t-\n' \
  "$(peak_mb "$term" grade --tasks "$work/blatt.txt" "$work/big.txt")"
