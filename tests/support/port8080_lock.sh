# Sourced by shell tests that start the real server on port 8080: the lock every such test
# shares (also taken by tests/browser/vorn.mjs), a directory made with mkdir that holds the
# owner's pid in "pid" and is stale once that process is gone.
PORT8080_LOCK="${TMPDIR:-/tmp}/vorn-browser-tests-8080.lock"

acquire_port8080() {
  local deadline=$((SECONDS + 300)) owner
  until mkdir "$PORT8080_LOCK" 2>/dev/null; do
    owner=$(cat "$PORT8080_LOCK/pid" 2>/dev/null || true)
    if [[ -n $owner ]] && ! kill -0 "$owner" 2>/dev/null; then rm -rf "$PORT8080_LOCK"; fi
    if ((SECONDS > deadline)); then
      echo "port 8080 lock not released: $PORT8080_LOCK" >&2
      return 1
    fi
    sleep 0.2
  done
  echo $$ >"$PORT8080_LOCK/pid"
}

release_port8080() {
  if [[ "$(cat "$PORT8080_LOCK/pid" 2>/dev/null)" == "$$" ]]; then rm -rf "$PORT8080_LOCK"; fi
}

# Waits until the server answers "/login" on port 8080 (0), or the process `pid` ends or
# `seconds` pass (1).
wait_for_port8080() {
  local pid=$1 seconds=$2 deadline=$((SECONDS + $2))
  until curl -s -o /dev/null --max-time 2 http://127.0.0.1:8080/login; do
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "the server ended before answering on port 8080" >&2
      return 1
    fi
    if ((SECONDS > deadline)); then
      echo "no answer on port 8080 after ${seconds}s" >&2
      return 1
    fi
    sleep 0.5
  done
  # The answer may have come from a server of someone who ignores the lock while ours
  # failed to bind the port: ours must still be running a moment later.
  sleep 1
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "the server ended after port 8080 answered (another server holds the port?)" >&2
    return 1
  fi
}
