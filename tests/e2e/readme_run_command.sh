#!/usr/bin/env bash
# The run command of README.md, taken from the README as it stands and run from the
# project folder with a fresh working folder: it builds, the first start fills the folder,
# the server answers on port 8080, the administrator signs in with the README's password,
# and Ctrl+C ends it with status 0.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/tests/support/port8080_lock.sh"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

readme="$root/README.md"
command=$(grep -m1 -E '^ {4}scripts/run( |$)' "$readme" | sed -E 's/^ +//') ||
  fail "README.md shows no indented 'scripts/run' command"
password=$(grep -m1 -E '^\| `admin` \|' "$readme" | awk -F'`' '{print $4}')
[[ -n $password ]] || fail "README.md gives no initial password of admin"

work=$(mktemp -d)
server=""
cleanup() {
  if [[ -n $server ]] && kill -0 "$server" 2>/dev/null; then
    kill -KILL "$server" 2>/dev/null || true
  fi
  release_port8080
  rm -rf "$work"
}
trap cleanup EXIT

home="$work/fresh folder"
run=${command/\[DIR\]/\"$home\"}
echo "running: $run"
acquire_port8080
# Job control gives the server its own process group with Ctrl+C's default action, as in
# a terminal (a background job of a script would otherwise ignore SIGINT).
set -m
(cd "$root" && eval "exec $run") >"$work/console.txt" 2>&1 &
server=$!
set +m
wait_for_port8080 "$server" 600 || { cat "$work/console.txt"; fail "the server did not start"; }

[[ -s "$home/dsl_scripts/main.vorn" ]] || fail "the first start wrote no configuration"
[[ -f "$home/data/vorn.db" ]] || fail "the first start created no database"

answer=$(curl -s -o /dev/null -c "$work/cookies" -w '%{http_code} %{redirect_url}' \
  --data-urlencode login=admin --data-urlencode "password=$password" http://127.0.0.1:8080/login)
[[ $answer == "303 http://127.0.0.1:8080/desktop" ]] || fail "signing in as admin answered '$answer'"
status=$(curl -s -o "$work/desktop.html" -b "$work/cookies" -w '%{http_code}' http://127.0.0.1:8080/desktop)
[[ $status == 200 ]] || fail "the desktop after signing in answered $status"
grep -q 'id="dashboard-container"' "$work/desktop.html" || fail "signing in did not lead to the desktop"

kill -INT "$server"
for _ in $(seq 100); do kill -0 "$server" 2>/dev/null || break; sleep 0.1; done
kill -0 "$server" 2>/dev/null && fail "Ctrl+C did not end the server within 10 s"
code=0
wait "$server" || code=$?
server=""
[[ $code == 0 ]] || fail "the server ended with status $code after Ctrl+C"
grep -q 'Сервер запущен на http://localhost:8080' "$work/console.txt" || fail "the console did not say the server runs"
echo "PASS"
