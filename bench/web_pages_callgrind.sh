#!/usr/bin/env bash
# Instructions per request of the signed-in pages of bench/web_compare.sh, counted by
# callgrind through the real route table and HTTP server: web_pages_bench runs under
# valgrind with instrumentation off while it fills its database, then each page is
# requested REQUESTS times (20 by default) between a reset and a dump of the counters.
# Prints each page's instructions per request; the dumps stay in OUT (a temporary folder
# when unset) for callgrind_annotate.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
REQUESTS=${REQUESTS:-20}
OUT=${OUT:-$(mktemp -d)}
mkdir -p "$OUT"
cmake --build "$BUILD_DIR" --target web_pages_bench >/dev/null 2>&1

log="$OUT/bench.out"
valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$OUT/callgrind.out.%p" \
  "$BUILD_DIR/bench/web_pages_bench" >"$log" 2>"$OUT/valgrind.log" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
for _ in $(seq 9000); do grep -q '^manager ' "$log" && break; kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
value() { awk -v k="$1" '$1 == k {print $2}' "$log"; }
vorn=$(value vorn) admin=$(value admin) manager=$(value manager)
[[ -n "$manager" ]] || { echo "[bench] the server did not start" >&2; exit 1; }

fetch() { curl -s -o /dev/null -H "Cookie: vorn_session=$2" "http://127.0.0.1:$vorn$1"; }
callgrind_control -i on "$pid" >/dev/null 2>&1 2>&1
printf '%-14s %14s\n' page instr/request
for page in "list_admin|/list/СчетНаОплату|$admin" "form_admin|/form/СчетНаОплату/5|$admin" \
            "list_manager|/list/СчетНаОплату|$manager" "form_manager|/form/СчетНаОплату/1|$manager"; do
  IFS='|' read -r name path cookie <<<"$page"
  fetch "$path" "$cookie"  # the first request fills caches
  callgrind_control -z "$pid" >/dev/null 2>&1 2>&1
  for _ in $(seq "$REQUESTS"); do fetch "$path" "$cookie"; done
  callgrind_control -d "$name" "$pid" >/dev/null 2>&1 2>&1
  file=$(ls -t "$OUT"/callgrind.out.* | head -1)
  total=$(awk '/^summary:/ {print $2}' "$file")
  printf '%-14s %14d   %s\n' "$name" $((total / REQUESTS)) "$file"
done
