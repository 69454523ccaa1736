#!/usr/bin/env bash
# Builds the Debian package and checks it as a user of it would meet it.
#   package_test.sh STEP BUILD_DIR OUT_DIR VERSION APP_ID
# STEP is one of: build, contents, validate, lintian, install.
# Exits 77 when the step cannot run on this machine (the test is then skipped).
set -euo pipefail

step=$1 build_dir=$2 out_dir=$3 version=$4 app_id=$5
skip=77

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Whether standard input holds a line grep matches (grep's options and pattern as given).
# A bare "| grep -q" stops reading at its first match; under pipefail the writer then dies
# of SIGPIPE on its next line and a check that matched fails. This reads everything first.
holds() {
  local text
  text=$(cat)
  grep -q "$@" <<<"$text"
}

need() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/deps.sh package installs it)"
  done
}

the_deb() {
  local arch
  arch=$(dpkg --print-architecture)
  deb="$out_dir/kalvora_${version}_${arch}.deb"
  [ -f "$deb" ] || fail "no package $deb (did the package build fail?)"
}

# Files the package must hold, relative to the root of the installed system.
expected_files() {
  cat <<EOF
/usr/bin/kalvora
/usr/bin/kalvora-term
/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/kalvora/kalvora_print.so
/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/kalvora/kalvora_sheet_pdf.so
/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/kalvora/kalvora_class_xlsx.so
/usr/share/applications/$app_id.desktop
/usr/share/icons/hicolor/scalable/apps/kalvora.svg
/usr/share/icons/hicolor/48x48/apps/kalvora.png
/usr/share/icons/hicolor/64x64/apps/kalvora.png
/usr/share/icons/hicolor/128x128/apps/kalvora.png
/usr/share/metainfo/$app_id.metainfo.xml
/usr/share/man/man1/kalvora-term.1.gz
/usr/share/man/man1/kalvora.1.gz
/usr/share/doc/kalvora/copyright
/usr/share/doc/kalvora/changelog.gz
EOF
}

# Files of the package, one absolute path a line (directories left out).
package_files() {
  dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }'
}

unpack() {
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  dpkg-deb -x "$deb" "$work/root"
}

step_build() {
  need cpack dpkg-deb dpkg-shlibdeps
  rm -rf "$out_dir"
  timeout 600 cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$out_dir"
  the_deb
  echo "built $deb ($(du -k "$deb" | cut -f1) KiB)"
}

step_contents() {
  need dpkg-deb dpkg-architecture
  the_deb
  local files missing=0
  files=$(package_files)
  while read -r path; do
    if ! grep -qxF "$path" <<<"$files"; then
      echo "missing from the package: $path" >&2
      missing=1
    fi
  done < <(expected_files)
  [ $missing -eq 0 ] || fail "the package lacks files at their standard paths"

  # Every file lives below /usr; nothing is left over from the build.
  if grep -v '^/usr/' <<<"$files"; then fail "files outside /usr"; fi

  local field value
  while IFS='=' read -r field value; do
    [ "$(dpkg-deb -f "$deb" "$field")" = "$value" ] ||
      fail "control field $field is '$(dpkg-deb -f "$deb" "$field")', expected '$value'"
  done <<EOF
Package=kalvora
Version=$version
Architecture=$(dpkg --print-architecture)
Section=education
Maintainer=Kalvora-Team <team@kalvora.invalid>
EOF
  local depends
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "Depends: $depends"
  # The libraries come from shlibdeps (Qt PrintSupport and CUPS through the print module),
  # the rest is what the program loads without linking.
  for dep in libc6 libstdc++6 libqt6widgets6 libqt6printsupport6 libcups2 fonts-dejavu-core \
    qt6-translations-l10n; do
    tr ',' '\n' <<<"$depends" | awk '{ print $1 }' | holds -xF "$dep" || fail "Depends lacks $dep"
  done
  local description
  description=$(dpkg-deb -f "$deb" Description)
  grep -q 'practise arithmetic' <<<"$description" || fail "no English description"
  grep -q 'Grundrechenarten' <<<"$description" || fail "no German description"
}

step_validate() {
  need dpkg-deb desktop-file-validate appstreamcli man col
  the_deb
  unpack
  local root=$work/root desktop=$work/root/usr/share/applications/$app_id.desktop
  desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $app_id.desktop"
  # --no-net: the screenshot's web address cannot be fetched from a test machine.
  appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml" ||
    fail "appstreamcli rejects the metainfo"
  # The tree as a whole: the metainfo's launchable must find the desktop entry and its icon.
  appstreamcli validate-tree --no-net "$root" || fail "appstreamcli rejects the installed tree"

  local key value
  while IFS='=' read -r key value; do
    grep -qxF "$key=$value" "$desktop" || fail "desktop entry lacks $key=$value"
  done <<EOF
Name=Kalvora
Comment[de]=Terme Schritt für Schritt vereinfachen
Exec=kalvora
Icon=kalvora
Terminal=false
Categories=Education;Math;
EOF
  grep -q '<summary xml:lang="de">Terme Schritt für Schritt vereinfachen</summary>' \
    "$root/usr/share/metainfo/$app_id.metainfo.xml" || fail "metainfo lacks the German summary"
  grep -q '<image>https://.*/main-window.png</image>' \
    "$root/usr/share/metainfo/$app_id.metainfo.xml" || fail "metainfo lacks the screenshot"

  # Each PNG has the size of the folder it is in.
  local size png
  for size in 48 64 128; do
    png=$root/usr/share/icons/hicolor/${size}x${size}/apps/kalvora.png
    file -b "$png" | holds "PNG image data, $size x $size," || fail "$png is not $size x $size"
  done

  # The manual page of kalvora-term names every command and option that its --help names.
  local term=$root/usr/bin/kalvora-term manual commands command option
  manual=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$root/usr/share/man/man1/kalvora-term.1.gz" | col -b)
  commands=$("$term" --help | awk '/^Subcommands:/ { on = 1; next } on && NF { print $1 }')
  [ -n "$commands" ] || fail "kalvora-term --help lists no commands"
  for command in $commands; do
    grep -qE "kalvora-term $command( |$)" <<<"$manual" ||
      fail "the manual page lacks the command $command"
    for option in $("$term" "$command" --help | grep -oE -- '(^| |,)--?[a-z][a-z0-9-]*' |
      tr -d ' ,' | sort -u); do
      grep -qF -- "$option" <<<"$manual" ||
        fail "the manual page lacks $option of $command"
    done
  done

  # The manual pages format without complaint.
  local page warnings
  for page in "$root"/usr/share/man/man1/*.1.gz; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null || true)
    [ -z "$warnings" ] || fail "man reports for $(basename "$page"): $warnings"
  done
}

step_lintian() {
  need lintian
  the_deb
  local report status=0
  report=$(timeout 600 lintian --fail-on error --display-info "$deb" 2>&1) || status=$?
  echo "$report"
  if grep -q '^E: ' <<<"$report"; then fail "lintian reports errors"; fi
  [ $status -eq 0 ] || fail "lintian did not run (status $status)"
}

step_install() {
  need dpkg-deb dpkg-architecture apt-get Xvfb xwininfo xprop ldd nm pdftotext
  the_deb
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
      sudo="sudo -n"
    else
      echo "SKIP: installing the package needs root or password-less sudo"
      exit $skip
    fi
  fi
  local path
  for path in /usr/bin/kalvora /usr/bin/kalvora-term; do
    if [ -e "$path" ] && ! dpkg -S "$path" >/dev/null 2>&1; then
      echo "SKIP: $path exists and belongs to no package; not overwriting it"
      exit $skip
    fi
  done

  local apt=(env DEBIAN_FRONTEND=noninteractive timeout 600 $sudo apt-get -y -q
    -o DPkg::Lock::Timeout=120)
  local files
  files=$(package_files)
  # Whatever happens below, the machine is left without the package.
  trap '"${apt[@]}" purge kalvora >/dev/null 2>&1 || true' EXIT
  if dpkg-query -W -f='${Status}' kalvora 2>/dev/null | holds 'ok installed'; then
    "${apt[@]}" purge kalvora
  fi
  "${apt[@]}" install "$(realpath "$deb")"

  [ "$(dpkg-query -W -f='${Status} ${Version}' kalvora)" = "install ok installed $version" ] ||
    fail "dpkg does not list kalvora $version as installed"
  [ "$(/usr/bin/kalvora-term --version)" = "kalvora-term $version" ] ||
    fail "the installed kalvora-term does not report version $version"
  man -w kalvora-term >/dev/null || fail "man does not find kalvora-term"
  # The print module, which the window loads on its first print: every library it needs is
  # installed, and it offers the window's entry.
  local module
  module=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/kalvora/kalvora_print.so
  if ldd "$module" | grep 'not found'; then fail "$module lacks libraries"; fi
  nm -D --defined-only "$module" | holds -w kalvora_print_step_display ||
    fail "$module does not export kalvora_print_step_display"
  # kalvora-term starts without Qt and loads the worksheet's PDF writer only for a PDF.
  if ldd /usr/bin/kalvora-term | holds 'libQt6'; then fail "kalvora-term links Qt"; fi
  local pdf
  pdf=$(mktemp --suffix=.pdf)
  env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/kalvora-term sheet --count 2 --seed 1 \
    --output "$pdf" || fail "the installed kalvora-term cannot write a PDF sheet"
  pdftotext "$pdf" - | holds 'Lösungen' || fail "the installed PDF sheet has no key"
  rm -f "$pdf"
  # ... and the workbook's writer only for a workbook.
  if ldd /usr/bin/kalvora-term | holds 'libxlsxwriter'; then
    fail "kalvora-term links libxlsxwriter"
  fi
  local class
  class=$(mktemp -d)
  printf '# Blatt: 1-2-7\n1+1\n2\n' >"$class/anna.txt"
  /usr/bin/kalvora-term grade --format xlsx --output "$class/klasse.xlsx" "$class/anna.txt" ||
    fail "the installed kalvora-term cannot write a workbook"
  unzip -l "$class/klasse.xlsx" | holds 'xl/worksheets/sheet4.xml' ||
    fail "the installed kalvora-term's workbook lacks its four sheets"
  rm -rf "$class"

  # Start the installed window program on a virtual display, with a data folder of its own:
  # its window must appear with the program's icon, and the program must still be running
  # once it has painted the window and taken the lock on its work (the lock file), the last
  # thing its start does. Each wait polls its condition; the 30 s only end a run that hangs.
  local probe
  probe=$(mktemp)
  cat >"$probe" <<'EOF'
log=$1
data=$(mktemp -d)
KALVORA_DATA_DIR=$data /usr/bin/kalvora >"$log" 2>&1 &
pid=$!
# Polls a condition (a command) until it holds, while the program runs; all waits together
# give up 30 s after the start.
end=$((SECONDS + 30))
until_running() {
  while [ $SECONDS -lt $end ]; do
    "$@" && return 0
    kill -0 $pid 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
found=""
has_window() {
  found=$(xwininfo -root -tree | awk '/"Kalvora"/ { print $1; exit }')
  [ -n "$found" ]
}
has_icon() { xprop -id "$found" _NET_WM_ICON | grep -q 'Icon ('; }
until_running has_window
# The window carries the program's icon.
icon=""
[ -n "$found" ] && until_running has_icon && icon=1
started=""
[ -n "$found" ] && until_running test -e "$data/kalvora.lock" && started=1
alive=""
kill -0 $pid 2>/dev/null && alive=1
kill $pid 2>/dev/null
wait $pid 2>/dev/null
rm -rf "$data"
[ -n "$found" ] || { echo "no window titled Kalvora appeared"; cat "$log"; exit 1; }
[ -n "$alive" ] || { echo "kalvora ended by itself"; cat "$log"; exit 1; }
[ -n "$icon" ] || { echo "the window has no icon"; cat "$log"; exit 1; }
[ -n "$started" ] || { echo "kalvora did not take the lock on its work"; cat "$log"; exit 1; }
echo "the window Kalvora appeared with its icon and stayed"
EOF
  # On an X server of its own: it picks a free display number itself and writes it to the
  # file once it takes clients, so that runs on the same machine never share or race for one.
  local display xvfb status=0
  display=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display" >"$display.log" 2>&1 &
  xvfb=$!
  for _ in $(seq 300); do
    grep -q '[0-9]' "$display" && break
    kill -0 $xvfb 2>/dev/null || break
    sleep 0.1
  done
  if grep -q '[0-9]' "$display"; then
    DISPLAY=:$(tr -dc '0-9' <"$display") timeout 60 bash "$probe" "$probe.log" || status=$?
  else
    cat "$display.log" >&2
    status=1
  fi
  kill $xvfb 2>/dev/null || true
  wait $xvfb 2>/dev/null || true
  rm -f "$probe" "$probe.log" "$display" "$display.log"
  [ $status -eq 0 ] || fail "the installed kalvora did not show its window (status $status)"

  "${apt[@]}" purge kalvora
  trap - EXIT
  dpkg-query -W -f='${Status}' kalvora 2>/dev/null | holds 'ok installed' &&
    fail "kalvora is still installed"
  local left=0
  while read -r path; do
    if [ -e "$path" ]; then
      echo "left behind: $path" >&2
      left=1
    fi
  done <<<"$files"
  for path in /usr/bin/kalvora /usr/bin/kalvora-term; do
    [ ! -e "$path" ] || { echo "left behind: $path" >&2; left=1; }
  done
  [ $left -eq 0 ] || fail "removing the package left files behind"
  echo "installed, started and removed cleanly"
}

"step_$step"
