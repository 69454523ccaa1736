#!/usr/bin/env bash
# Makes the pictures of the teacher's week in README.md from a small class that worked sheet
# 1-6-2026: docs/class-overview.png (the first page of `grade --format pdf`) and
# docs/class-workbook.png (the workbook's sheet «Schüler» as openpyxl reads it, drawn as a
# table by chromium). Run by hand after a change to what they show:
#   scripts/teacher_pictures.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
term=$build/app/kalvora-term
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/klasse"

pupil() {  # file name, then the file's lines after the name and code lines
  local file=$work/klasse/$1 name=$2
  shift 2
  { printf '# Kalvora: %s, 16.12.2026\n# Blatt: 1-6-2026\n' "$name"; printf '%s\n' "$@"; } >"$file"
}
pupil anna.txt "Anna Berger" \
  "# 1." "18+3·8  # Aufgabe" "18+24" "42" "" "# 2." "5+14:2  # Aufgabe" "5+7" "12" "" \
  "# 3." "9+13·5  # Aufgabe" "9+65" "74" "" "# 4." "5·17+11-5·2  # Aufgabe" "85+11-10" "86" "" \
  "# 5." "1+7·9:7·3  # Aufgabe" "1+63:7·3" "1+9·3" "1+27" "28" "" \
  "# 6." "3·14:6·12-15  # Aufgabe" "42:6·12-15" "7·12-15" "84-15" "69"
pupil ben.txt "Ben Yilmaz" \
  "# 1." "18+3·8  # Aufgabe" "21·8" "168" "" "# 2." "5+14:2  # Aufgabe" "5+7" "12" "" \
  "# 3." "9+13·5  # Aufgabe" "9+65" "74" "" "# 4." "5·17+11-5·2  # Aufgabe" "85+11-10" "96-10" \
  "86" "" "# 5." "1+7·9:7·3  # Aufgabe" "1+63:7·3" "1+9·3" "1+27" "28"
pupil cem.txt "Cem Kaya" \
  "# 1." "18+3·8  # Aufgabe" "18+24" "42" "" "# 2." "5+14:2  # Aufgabe" "5+7" "12" "" \
  "# 3." "9+13·5  # Aufgabe" "9+65  # Rechenschritt" "74  # Rechenschritt" "" \
  "# 4." "5·17+11-5·2  # Aufgabe" "85+11-10" "96-10" "86" "" \
  "# 5." "1+7·9:7·3  # Aufgabe" "1+7·3  # gestrichen" "1+63:7·3  # Tipp" "1+9·3" "1+27" "28" "" \
  "# 6." "3·14:6·12-15  # Aufgabe" "42:6·12-15" "7·12-15" "84-15" "69"
pupil dana.txt "Dana Schulz" \
  "# 1." "18+3·8  # Aufgabe" "18+24" "42" "" "# 2." "5+14:2  # Aufgabe" "5+7" "12" "" \
  "# 3." "9+13·5  # Aufgabe" "9+65" "75" "" "# 4." "5·17+11-5·2  # Aufgabe" "85+11-10" "86"
pupil emil.txt "Emil Novak" \
  "# 1." "18+3·8  # Aufgabe" "18+24" "42" "" "# 2." "5+14:2  # Aufgabe" "19:2" "" \
  "# 3." "9+13·5  # Aufgabe" "9+65" "74" "" "# 4." "5·17+11-5·2  # Aufgabe" "85+11-10" "86" "" \
  "# 5." "1+7·9:7·3  # Aufgabe" "1+63:21" "1+3" "4" "" \
  "# 6." "3·14:6·12-15  # Aufgabe" "42:6·12-15" "7·12-15" "84-15" "69"

"$term" grade --format pdf --title "Klasse 5b" --output "$work/klasse.pdf" "$work"/klasse/*.txt
pdftoppm -r 80 -png -singlefile "$work/klasse.pdf" docs/class-overview
"$term" grade --format xlsx --title "Klasse 5b" --output "$work/klasse.xlsx" "$work"/klasse/*.txt
/usr/bin/python3 - "$work/klasse.xlsx" "$work/schueler.html" <<'PY'
import html
import sys

import openpyxl

book = openpyxl.load_workbook(sys.argv[1])
rows = []
for i, row in enumerate(book["Schüler"].iter_rows(values_only=True)):
    tag = "th" if i == 0 else "td"
    cells = "".join(
        f'<{tag} class="{"n" if isinstance(c, (int, float)) else "t"}">'
        f'{"" if c is None else html.escape(str(c))}</{tag}>' for c in row)
    rows.append(f"<tr><th class=r>{i + 1}</th>{cells}</tr>")
letters = "".join(f"<th class=c>{chr(65 + i)}</th>" for i in range(book["Schüler"].max_column))
tabs = "".join(f'<span class="{"on" if s == "Schüler" else ""}">{html.escape(s)}</span>'
               for s in book.sheetnames)
with open(sys.argv[2], "w", encoding="utf-8") as out:
    out.write(f"""<!doctype html><meta charset=utf-8><style>
body {{ font: 13px "DejaVu Sans", sans-serif; margin: 0; background: #fff; }}
table {{ border-collapse: collapse; }}
td, th {{ border: 1px solid #d0d0d0; padding: 3px 6px; white-space: nowrap; }}
th.c, th.r {{ background: #eee; font-weight: normal; color: #444; }}
th.t, th.n {{ background: #dde7f3; text-align: left; }}
td.n {{ text-align: right; }}
.tabs {{ margin-top: 6px; padding: 4px; background: #eee; }}
.tabs span {{ padding: 3px 10px; margin-right: 4px; }}
.tabs span.on {{ background: #fff; font-weight: bold; border-bottom: 2px solid #2a6; }}
</style><table><tr><th class=c></th>{letters}</tr>{"".join(rows)}</table>
<div class=tabs>{tabs}</div>""")
PY
chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --window-size=1310,215 \
  --screenshot="$PWD/docs/class-workbook.png" "file://$work/schueler.html" 2>/dev/null
echo "docs/class-overview.png docs/class-workbook.png"
