#!/usr/bin/env bash
# Load on the web server: 64 concurrent keep-alive clients fetching a static file over
# loopback with wrk, for DURATION seconds (10 by default). Prints wrk's latency
# distribution (p50 ... p99) and the request rate. Every client must be served: wrk
# reports connections that got no answer as timeouts.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
DURATION=${DURATION:-10}
command -v wrk >/dev/null 2>&1 || scripts/setup --bench
cmake --build "$BUILD_DIR" --target web_static_bench >/dev/null

out=$(mktemp)
"$BUILD_DIR/bench/web_static_bench" --serve >"$out" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; rm -f "$out"' EXIT
for _ in $(seq 100); do grep -q '^port ' "$out" && break; sleep 0.1; done
port=$(awk '/^port /{print $2}' "$out")
[[ -n "$port" ]] || { echo "[bench] the server did not start" >&2; exit 1; }

timeout $((DURATION + 30)) wrk -t2 -c64 -d"${DURATION}s" --timeout 5s --latency \
  "http://127.0.0.1:${port}/static/css/main.css"
