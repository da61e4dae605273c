#!/usr/bin/env bash
# The long run of the posting kill test: ROUNDS (30 by default) rounds of CLIENTS (8)
# concurrent clients posting, re-posting, saving, unposting and deleting documents while the
# real server is killed with SIGKILL at a random moment, the invariants checked after every
# kill; then RACE_SECONDS (20) of concurrent SAVE/POST/UNPOST/DELETE of one document.
# Prints one JSON line of figures per run (rounds, kills, requests, documents, movements,
# violations); exits non-zero on any violation.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
export BUILD_DIR
cmake --build "$BUILD_DIR" --target vorn >/dev/null
node tests/integrity/posting_kill.mjs --rounds "${ROUNDS:-30}" --clients "${CLIENTS:-8}" ${SEED:+--seed "$SEED"}
node tests/integrity/posting_kill.mjs --race --seconds "${RACE_SECONDS:-20}" --clients "${CLIENTS:-8}"
