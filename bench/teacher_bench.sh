#!/usr/bin/env bash
# The teacher's commands of kalvora-term: a worksheet of 100 level-3 tasks (PDF and text),
# one of 1000 with its key in a file of its own, and grade on a class of 30 pupils' files of
# 1 MB each (against one sheet, and each against the sheet its own code names, with the
# program's lines marked), on one file of 10 MB and on one line of 10 MB. Prints tab-separated
# rows like the engine benchmark.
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
  awk -F': ' '/Maximum resident set size/ { printf "%.1f", $2 / 1024 }' "$work/time.txt"
}

row() {  # case, figure, target seconds
  local met
  met=$(awk -v t="$2" -v l="$3" 'BEGIN { print (t <= l) ? "yes" : "NO" }')
  printf 'teacher\t%s\t%s s\t-\t-\t<= %s s\t%s\n' "$1" "$2" "$3" "$met"
}

row_mb() {  # case, figure, target MB
  local met
  met=$(awk -v t="$2" -v l="$3" 'BEGIN { print (t <= l) ? "yes" : "NO" }')
  printf 'teacher\t%s\t%s MB\t-\t-\t<= %s MB\t%s\n' "$1" "$2" "$3" "$met"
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

row "grade: 30 files of 1 MB" \
  "$(seconds "$term" grade --tasks "$work/blatt.txt" "$work"/class/*.txt)" 10
row "grade: 30 files of 1 MB, to a workbook" \
  "$(seconds "$term" grade --tasks "$work/blatt.txt" --format xlsx --output "$work/class.xlsx" \
     "$work"/class/*.txt)" 10
overview=(grade --tasks "$work/blatt.txt" --format pdf --output "$work/class.pdf" "$work"/class/*.txt)
if "$term" "${overview[@]}" 2>/dev/null; then
  row "grade: 30 files of 1 MB, to the class overview" "$(seconds "$term" "${overview[@]}")" 10
fi
row "grade: one file of 10 MB" "$(seconds "$term" grade --tasks "$work/blatt.txt" "$work/big.txt")" 10
row_mb "grade: one file of 10 MB, peak memory" \
  "$(peak_mb "$term" grade --tasks "$work/blatt.txt" "$work/big.txt")" 500

# A class whose every pupil has a sheet of their own, saved from the window: the name, the
# sheet's code, a heading before each task, the task line marked «Aufgabe», and the
# program's lines marked: every third task done by Rechenschritt alone, every fourth with one
# line of Tipp, every fifth with a wrong line struck; repeated up to 1 MB. Graded without
# --tasks, each file against the sheet its code names.
mkdir "$work/sheets"
for i in $(seq -w 1 30); do
  code=3-100-$((1000 + 10#$i))
  "$term" sheet --code "$code" --format text --notation ascii | grep -v '^#' |
    "$term" steps - >"$work/sheets/key.txt"
  awk -v code="$code" -v name="Schüler $i" '
    BEGIN { RS = ""; ORS = "\n\n"; printf "# Kalvora: %s, 16.12.2026\n# Blatt: %s\n", name, code }
    { n++; split($0, l, "\n"); out = "# " n ".\n" l[1] "  # Aufgabe"
      for (i = 2; i in l; i++) {
        line = l[i]
        if (n % 3 == 0) line = line "  # Rechenschritt"
        else if (n % 4 == 0 && i == 2) line = line "  # Tipp"
        else if (n % 5 == 0 && i == 2) line = "0  # gestrichen\n" line "  # Tipp"
        out = out "\n" line
      }
      print out }' "$work/sheets/key.txt" >"$work/sheets/round.txt"
  cp "$work/sheets/round.txt" "$work/sheets/pupil$i.txt"
  while [ "$(stat -c %s "$work/sheets/pupil$i.txt")" -lt $((1024 * 1024)) ]; do
    sed '1,2d' "$work/sheets/round.txt" >>"$work/sheets/pupil$i.txt"
  done
done
rm "$work/sheets/key.txt" "$work/sheets/round.txt"
row "grade: 30 files of 1 MB, each against its own sheet's code, marked" \
  "$(seconds "$term" grade "$work"/sheets/*.txt)" 10
row_mb "grade: 30 files of 1 MB, each against its own sheet's code, peak memory" \
  "$(peak_mb "$term" grade "$work"/sheets/*.txt)" 500

# One line of 10 MB: graded as too long, never read as a term.
awk 'BEGIN { n = 10 * 1024 * 1024; s = "1+"; while (length(s) < n) s = s s
            print substr(s, 1, n - 1) }' >"$work/line.txt"
row_mb "grade: one line of 10 MB, peak memory" \
  "$(peak_mb "$term" grade --tasks "$work/blatt.txt" "$work/line.txt")" 500
