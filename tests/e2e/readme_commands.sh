#!/usr/bin/env bash
# The README's commands that run the program itself, taken from the README as it stands and
# run exactly as written from a project folder whose build/ is the build under test: the
# check of a configuration file (the default configuration passes, a broken one fails with
# its line) and the hash of a password typed on standard input.
# Usage: readme_commands.sh VORN_BINARY (the program inside <build folder>/src/).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
binary=$1

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

readme="$root/README.md"
check=$(grep -m1 -E '^ {4}build/src/vorn [^-]' "$readme" | sed -E 's/^ +//') ||
  fail "README.md shows no indented check command 'build/src/vorn <file>'"
hash=$(grep -m1 -E -- '--hash-password' "$readme" | sed -E 's/^\$ //') ||
  fail "README.md shows no --hash-password command"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
project="$work/project"
mkdir -p "$project/vorn-home/dsl_scripts"
ln -s "$(dirname "$(dirname "$binary")")" "$project/build"
config="$project/vorn-home/dsl_scripts/main.vorn"
cp "$root/assets/default_config/main.vorn" "$config"

# Runs a README command in the project folder; its output goes to $work/out, its status to $status.
run() {
  status=0
  (cd "$project" && timeout 120 bash -c "$1") <"${2:-/dev/null}" >"$work/out" 2>&1 || status=$?
}

echo "running: $check"
run "$check"
[[ $status == 0 ]] || { cat "$work/out"; fail "the check of the default configuration ended with status $status"; }
grep -q 'Ошибок: 0, предупреждений: 0. Файл загрузится без замечаний.' "$work/out" ||
  { cat "$work/out"; fail "the check of the default configuration did not say it loads without remarks"; }
[[ ! -e "$project/data" && ! -e "$project/vorn-home/data" ]] || fail "the check prepared a working folder"

lines=$(wc -l <"$config")
printf 'КОЛЛЕКЦИЯ 5\nКОНЕЦ\n' >>"$config"
run "$check"
[[ $status == 1 ]] || { cat "$work/out"; fail "the check of a broken configuration ended with status $status"; }
grep -q "ОШИБКА: строка $((lines + 1)): " "$work/out" ||
  { cat "$work/out"; fail "the check did not name the line of the error"; }

echo "running: $hash"
printf '%s\n' 'секрет пароля' >"$work/password"
run "$hash" "$work/password"
[[ $status == 0 ]] || { cat "$work/out"; fail "the hash command ended with status $status"; }
grep -qE '^pbkdf2-sha256\$600000\$[^$]+\$[^$]+$' "$work/out" ||
  { cat "$work/out"; fail "the hash command printed no hash"; }
echo "PASS"
