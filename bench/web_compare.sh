#!/usr/bin/env bash
# Signed-in pages against a hello-world server of the same HTTP library and settings, with
# wrk over loopback: a 20-row list page and a form page, for the administrator and for the
# manager (whose invoices a row filter restricts), at 8 and 64 connections, DURATION
# seconds each (5 by default). Prints requests per second, p50 and p99 latency and each
# page's throughput as a ratio to the hello-world server at the same connection count; beside
# each page, the same hello-world server answering a body of that page's size ("sized"), the
# library's own limit for a response that large.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
DURATION=${DURATION:-5}
command -v wrk >/dev/null 2>&1 || scripts/setup --bench
cmake --build "$BUILD_DIR" --target web_pages_bench >/dev/null

out=$(mktemp)
"$BUILD_DIR/bench/web_pages_bench" >"$out" 2>/dev/null &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; rm -f "$out"' EXIT
for _ in $(seq 600); do grep -q '^manager ' "$out" && break; kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
value() { awk -v k="$1" '$1 == k {print $2}' "$out"; }
vorn=$(value vorn) hello=$(value hello) admin=$(value admin) manager=$(value manager)
[[ -n "$manager" ]] || { echo "[bench] the servers did not start" >&2; exit 1; }

# wrk takes only ASCII in a URL: the Cyrillic of the paths goes percent-encoded.
percent_encode() {
  local LC_ALL=C s=$1 out= c i
  for ((i = 0; i < ${#s}; i++)); do
    c=${s:i:1}
    case $c in [a-zA-Z0-9/._~-]) out+=$c ;; *) printf -v c '%%%02X' "'$c"; out+=$c ;; esac
  done
  printf '%s' "$out"
}

# "rps p50 p99" of one wrk run (latencies in milliseconds).
measure() {
  local url=$1 connections=$2 cookie=${3:-}
  local args=(-t2 -c"$connections" -d"${DURATION}s" --timeout 5s --latency)
  [[ -n "$cookie" ]] && args+=(-H "Cookie: vorn_session=$cookie")
  timeout $((DURATION + 30)) wrk "${args[@]}" "$url" | awk '
    function ms(v) { if (v ~ /us$/) return v / 1000; if (v ~ /ms$/) return v + 0; if (v ~ /s$/) return v * 1000; return v }
    /^ +50%/ { p50 = ms($2) } /^ +99%/ { p99 = ms($2) } /^Requests\/sec/ { rps = $2 }
    END { printf "%.0f %.2f %.2f\n", rps, p50, p99 }'
}

printf '%-22s %5s %10s %9s %9s %8s\n' page conns req/s p50_ms p99_ms ratio
for connections in 8 64; do
  read -r base base50 base99 < <(measure "http://127.0.0.1:$hello/" "$connections")
  printf '%-22s %5s %10s %9s %9s %8s\n' hello-world "$connections" "$base" "$base50" "$base99" 1.00
  for page in "list admin|/list/СчетНаОплату|$admin" "form admin|/form/СчетНаОплату/5|$admin" \
              "list manager|/list/СчетНаОплату|$manager" "form manager|/form/СчетНаОплату/1|$manager"; do
    IFS='|' read -r name path cookie <<<"$page"
    url="http://127.0.0.1:$vorn$(percent_encode "$path")"
    bytes=$(curl -s -o /dev/null -w '%{size_download}' -H "Cookie: vorn_session=$cookie" "$url")
    read -r rps p50 p99 < <(measure "$url" "$connections" "$cookie")
    printf '%-22s %5s %10s %9s %9s %8.2f\n' "$name" "$connections" "$rps" "$p50" "$p99" "$(echo "$rps / $base" | bc -l)"
    read -r rps p50 p99 < <(measure "http://127.0.0.1:$hello/sized?bytes=$bytes" "$connections")
    printf '%-22s %5s %10s %9s %9s %8.2f\n' "  sized $bytes B" "$connections" "$rps" "$p50" "$p99" "$(echo "$rps / $base" | bc -l)"
  done
done
