#!/usr/bin/env bash
# Runs one fuzz smoke test the same way on every run: empties the work corpus (where libFuzzer
# writes the inputs it adds) first, so that a run never starts from what an earlier run found,
# and turns off address space randomisation for the fuzzer, since the compared values libFuzzer
# learns its mutations from include addresses (a string's own buffer, for one): with them
# shuffled, the same seed took another path on every run.
# Usage: smoke_run.sh WORK_CORPUS FUZZER ARGUMENTS...
set -euo pipefail
work=$1
shift
rm -rf -- "$work"
mkdir -p -- "$work"
if setarch "$(uname -m)" -R true 2>/dev/null; then
  exec setarch "$(uname -m)" -R "$@"
fi
echo "smoke_run.sh: address space randomisation cannot be turned off here; the run may differ" \
  "from the last one" >&2
exec "$@"
