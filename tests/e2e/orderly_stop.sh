#!/usr/bin/env bash
# SIGTERM ends the real server in order: a request still arriving is answered, no scheduled
# job starts after the signal, the write-ahead log is written back into the database, the
# database is closed and the exit status is 0; a client that never finishes its request
# holds the stop for a bounded time only. Usage: orderly_stop.sh VORN_BINARY
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/tests/support/port8080_lock.sh"
binary=$1

fail() {
  echo "FAIL: $*" >&2
  [[ -f ${console:-} ]] && cat "$console" >&2
  exit 1
}

password=$(grep -m1 -E '^\| `admin` \|' "$root/README.md" | awk -F'`' '{print $4}')
work=$(mktemp -d)
server=""
stuck=""
cleanup() {
  [[ -n $stuck ]] && kill "$stuck" 2>/dev/null
  [[ -n $server ]] && kill -KILL "$server" 2>/dev/null
  release_port8080
  rm -rf "$work"
}
trap cleanup EXIT
acquire_port8080

# Starts the server in a fresh folder $work/$1 (with the configuration file $2 when given)
# and signs in as admin.
start() {
  home="$work/$1"
  console="$work/$1.txt"
  mkdir -p "$home"
  if [[ -n ${2:-} ]]; then
    mkdir -p "$home/dsl_scripts"
    cp "$2" "$home/dsl_scripts/main.vorn"
  fi
  for attempt in 1 2 3 4 5; do
    (cd "$home" && exec "$binary") >"$console" 2>&1 &
    server=$!
    if wait_for_port8080 "$server" 60; then break; fi
    grep -q 'Address already in use' "$console" && ((attempt < 5)) || fail "the server did not start"
    sleep 2
  done
  curl -s -o /dev/null -c "$work/cookies" --data-urlencode login=admin --data-urlencode "password=$password" \
    http://127.0.0.1:8080/login
}

# Sends SIGTERM and waits for the end: sets `code` to the exit status and `took` to the
# seconds it took.
stop() {
  local began=$SECONDS
  code=0
  kill -TERM "$server"
  wait "$server" || code=$?
  server=""
  took=$((SECONDS - began))
}

# Starts an upload of about 3 s at 100 KB/s in the background (pid in `slow`, its status
# written to $work/slow-status) and gives it a second to begin.
slow_request() {
  { printf 'login=admin&password=%s&pad=' "$password"; head -c 300000 /dev/zero | tr '\0' 'x'; } >"$work/body"
  curl -s -o /dev/null -w '%{http_code}' --limit-rate 100k -b "$work/cookies" --data-binary @"$work/body" \
    -H 'Content-Type: application/x-www-form-urlencoded' http://127.0.0.1:8080/login >"$work/slow-status" &
  slow=$!
  sleep 1
}

# 1. A slow request in flight when SIGTERM arrives is answered; the data are all there.
start slow
saved=$(curl -s -b "$work/cookies" -H 'Content-Type: application/json' -d '{"Наименование":"Стол"}' \
  "http://127.0.0.1:8080/form/Товары")
[[ $saved == *'"success":true'* ]] || fail "saving a record answered $saved"
slow_request
stop
wait "$slow" || true
[[ $(cat "$work/slow-status") == 303 ]] || fail "the request in flight was answered with '$(cat "$work/slow-status")'"
[[ $code == 0 ]] || fail "SIGTERM ended the server with status $code"
grep -q 'Работа завершена.' "$console" || fail "no orderly end on the console"
grep -q 'База данных закрыта.' "$console" || fail "the database was not closed"
[[ ! -s "$home/data/vorn.db-wal" ]] || fail "the write-ahead log still holds $(stat -c %s "$home/data/vorn.db-wal") bytes"
[[ $(sqlite3 "$home/data/vorn.db" 'PRAGMA integrity_check') == ok ]] || fail "the database fails its check"
[[ $(sqlite3 "$home/data/vorn.db" 'SELECT Наименование FROM Товары') == Стол ]] || fail "the saved record is lost"

# 2. The scheduler stops at the signal: a job due every 200 ms starts no more while a slow
# request is still being answered.
config="$work/scheduled.vorn"
{
  cat "$root/assets/default_config/main.vorn"
  cat <<'VORN'

РАСПИСАНИЕ Пульс
    КРОН '@every 200ms'
    ВЫЗВАТЬ НомерЗаписи('Склады', 0)
КОНЕЦ_РАСПИСАНИЯ
VORN
} >"$config"
start scheduled "$config"
slow_request
grep -q "Запуск фоновой задачи: 'Пульс'" "$console" || fail "the scheduled job did not run before the stop"
stop
wait "$slow" || true
[[ $(cat "$work/slow-status") == 303 ]] || fail "the request in flight was answered with '$(cat "$work/slow-status")'"
[[ $code == 0 ]] || fail "SIGTERM with the scheduler running ended the server with status $code"
after_signal=$(sed -n '/Завершение работы/,$p' "$console" | grep -c "Запуск фоновой задачи" || true)
((after_signal == 0)) || fail "$after_signal scheduled jobs started after SIGTERM"
grep -q 'Работа завершена.' "$console" || fail "no orderly end on the console"

# 3. A client that starts a request and never finishes it holds the stop a few seconds only.
start stuck
exec 3<>/dev/tcp/127.0.0.1/8080
printf 'POST /login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1000\r\n\r\nlogin=' >&3
sleep 1
stop
exec 3>&-
[[ $code == 0 ]] || fail "SIGTERM with a stuck client ended the server with status $code"
((took <= 12)) || fail "the stop took ${took}s with a stuck client"
echo "PASS (stuck client: stopped in ${took}s)"
