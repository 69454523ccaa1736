#!/usr/bin/env bash
# Prints from the real window through a private CUPS daemon and checks what arrived.
#   print_e2e.sh <driver> <work dir> <scenario>
# scenario: steps | long_lines | no_queue | no_default | io_error | rejected |
#           no_daemon | no_module
# The daemon has its own configuration, spool and socket under <work dir>; the machine's
# own printing set-up is neither read nor changed. Whatever this script starts, it stops.
set -euo pipefail

driver=$1
scenario=$3
dir=$(realpath -m "$2")/$scenario
export PATH="$PATH:/usr/sbin:/sbin"

for tool in cupsd lpadmin lpstat pdftotext pdfinfo; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/deps.sh print)"; exit 1; }
done

rm -rf "$dir"
mkdir -p "$dir"/{etc,spool,tmp,cache,state,log,home,out}
# A socket path must fit into 108 bytes; fall back to a private directory under /tmp.
sockdir=$dir
if [ ${#dir} -gt 90 ]; then sockdir=$(mktemp -d /tmp/kalvora-cups.XXXXXX); fi
socket=$sockdir/cups.sock

daemon_pid=""
cleanup() {
  if [ -n "$daemon_pid" ] && kill -0 "$daemon_pid" 2>/dev/null; then
    kill "$daemon_pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$daemon_pid" 2>/dev/null || break; sleep 0.1; done
    pkill -9 -P "$daemon_pid" 2>/dev/null || true
    kill -9 "$daemon_pid" 2>/dev/null || true
    wait "$daemon_pid" 2>/dev/null || true
  fi
  [ "$sockdir" = "$dir" ] || rm -rf "$sockdir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Everything that talks to CUPS from here on reaches only the private daemon, and reads no
# client settings of the machine or of the user (default printer, lpoptions).
export CUPS_SERVER=$socket
export CUPS_SERVERROOT=$dir/etc
export HOME=$dir/home
unset LPDEST PRINTER
export QT_QPA_PLATFORM=offscreen

driver() { timeout 60 "$driver" "$@"; }

# Bounded wait: wait_for <seconds> <command...>
wait_for() {
  local limit=$1; shift
  for _ in $(seq $((limit * 10))); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}

start_daemon() {
  # Started as root, cupsd refuses to run its helpers as root.
  local user group
  if [ "$(id -u)" -eq 0 ]; then user=lp; group=lp; else user=$(id -un); group=$(id -gn); fi
  chmod 755 "$dir"
  cat >"$dir/etc/cups-files.conf" <<CONF
ServerRoot $dir/etc
RequestRoot $dir/spool
TempDir $dir/tmp
CacheDir $dir/cache
StateDir $dir/state
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
Printcap $dir/state/printcap
ServerKeychain $dir/etc/ssl
CreateSelfSignedCerts no
User $user
Group $group
SystemGroup $(id -gn)
FileDevice Yes
CONF
  cat >"$dir/etc/cupsd.conf" <<CONF
Listen $socket
LogLevel info
Browsing No
BrowseLocalProtocols none
DefaultShared No
WebInterface No
PreserveJobFiles Yes
PreserveJobHistory Yes
<Location />
  Order allow,deny
  Allow all
</Location>
CONF
  # Under timeout, so that it cannot outlive a test run that was killed outright.
  timeout 280 cupsd -f -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" >"$dir/log/cupsd.out" 2>&1 &
  daemon_pid=$!
  if ! wait_for 20 bash -c 'lpstat -r | grep -qx "scheduler is running"'; then
    echo "FAIL: the private cupsd did not come up"
    cat "$dir/log/cupsd.out" "$dir/log/error_log" 2>/dev/null | tail -20
    exit 1
  fi
}

add_queue() {
  # A queue without a driver: the job's document is spooled as the program sent it.
  lpadmin -p e2e -E -v file:/dev/null 2>"$dir/log/lpadmin.err" ||
    { cat "$dir/log/lpadmin.err"; exit 1; }
}

# Waits until the one job has left the queue, and checks the spooled document.
check_job() {
  local mode=$1
  if ! wait_for 60 bash -c '[ -z "$(lpstat -o)" ] && [ -n "$(lpstat -W completed -o)" ]'; then
    echo "FAIL: the job did not leave the queue"; lpstat -W all -o || true
    tail -20 "$dir/log/error_log" || true
    exit 1
  fi
  local jobs job
  jobs=$(lpstat -W completed -o)
  [ "$(wc -l <<<"$jobs")" -eq 1 ] || { echo "FAIL: more than one job: $jobs"; exit 1; }
  job=${jobs%% *}; job=${job##*-}
  local doc control
  doc=$(printf '%s/spool/d%05d-001' "$dir" "$job")
  control=$(printf '%s/spool/c%05d' "$dir" "$job")
  [ -f "$doc" ] || { echo "FAIL: no spooled document $doc"; ls -l "$dir/spool"; exit 1; }
  # The daemon writes the job's control file a moment after the job completes.
  wait_for 30 grep -aqP 'job-name\x00\x07Kalvora' "$control" ||
    { echo "FAIL: the job is not listed as Kalvora"; exit 1; }
  local pages
  pages=$(pdfinfo "$doc" | sed -n 's/^Pages: *//p')
  echo "job $job: $pages page(s)"
  if [ "$mode" = unwrapped ] && [ "$pages" -le 1 ]; then echo "FAIL: only $pages page"; exit 1; fi
  driver check "$doc" "$dir/out/expected.txt" "$mode"
}

case $scenario in
  steps)
    start_daemon; add_queue; lpadmin -d e2e
    driver print steps "$dir/out" printed
    check_job rows ;;
  long_lines)
    start_daemon; add_queue; lpadmin -d e2e
    driver print long_lines "$dir/out" printed
    check_job unwrapped ;;
  no_queue)
    # Then a queue is set up while the window stays open: the next click prints.
    start_daemon
    KALVORA_E2E_BETWEEN="lpadmin -p e2e -E -v file:/dev/null && lpadmin -d e2e" \
      driver print few "$dir/out" no-printer,printed
    check_job rows ;;
  no_default)
    start_daemon; add_queue
    KALVORA_E2E_BETWEEN="lpadmin -d e2e" driver print few "$dir/out" no-default,printed
    check_job rows ;;
  io_error)
    # The job's document has nowhere to go until the directory for temporary files exists:
    # one beep, no message, nothing spooled; then the next click prints.
    start_daemon; add_queue; lpadmin -d e2e
    TMPDIR=$dir/later KALVORA_E2E_BETWEEN="mkdir $dir/later" driver print few "$dir/out" beep,printed
    check_job rows ;;
  rejected)
    # The queue does not accept jobs: handing the document over fails. One beep, no
    # message; once the queue accepts jobs again the next click prints.
    start_daemon; add_queue; lpadmin -d e2e; cupsreject e2e
    KALVORA_E2E_BETWEEN="cupsaccept e2e" driver print few "$dir/out" beep,printed
    check_job rows ;;
  no_daemon)
    driver print few "$dir/out" no-printer ;;
  no_module)
    # An installation that lacks the print module: every click says so, none crashes.
    mkdir -p "$dir/bin"
    cp "$driver" "$dir/bin/"
    driver=$dir/bin/$(basename "$driver")
    driver print few "$dir/out" no-module,no-module ;;
  *)
    echo "unknown scenario $scenario"; exit 2 ;;
esac
echo "PASS: $scenario"
