#!/usr/bin/env bash
# Instructions of the save path counted by callgrind, each beside its raw SQLite floor from
# the same program:
# - posting: one new ten-row sale saved and posted (SaveDocument) against the raw statements
#   of the same work (PostRawSale), at 1,000 movements per item, averaged over every sale
#   of a run of MIN_TIME seconds (3 by default);
# - CSV import of 10,000 records: one whole request through the import page handler (from
#   reading the file to the last log line written) against the raw statements (RawImport),
#   each call counted alone; a case runs REPETITIONS times (2 by default): the first call of
#   a case is shown apart from the mean of the others.
# The callgrind files stay in OUT (a temporary folder when unset) for callgrind_annotate.
# BENCH_DIR points at another build's bench programs (to measure a before and an after).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
BENCH_DIR=${BENCH_DIR:-$BUILD_DIR/bench}
MIN_TIME=${MIN_TIME:-3}
REPETITIONS=${REPETITIONS:-2}
OUT=${OUT:-$(mktemp -d)}
mkdir -p "$OUT"
[[ "${BENCH_DIR}" != "$BUILD_DIR/bench" ]] || cmake --build "$BUILD_DIR" --target engine_bench csv_bench >/dev/null

# Instructions per call of the functions matching $2, called from the functions matching $3.
per_call() {
  python3 - "$1" "$2" "$3" <<'EOF'
import re, sys
path, callee, caller = sys.argv[1:]
names, fn, cfn, calls, total = {}, "", "", 0, 0
for line in open(path):
    m = re.match(r"^(c?fn)=\((\d+)\)(?: (.*))?$", line.rstrip("\n"))
    if m:
        if m.group(3): names[m.group(2)] = m.group(3)
        if m.group(1) == "fn": fn, cfn = names.get(m.group(2), ""), ""
        else: cfn = names.get(m.group(2), "")
    elif line.startswith("calls=") and re.search(callee, cfn) and re.search(caller, fn):
        calls += int(line.split("=")[1].split()[0])
    elif line.startswith(("summary:", "totals:")):
        total = int(line.split()[1])
print(total // max(calls, 1), calls)
EOF
}

echo "posting, instructions per sale at 1,000 movements per item:"
for pair in "vorn::SaveDocument|BM_PostNewSale" "vorn::(anonymous namespace)::PostRawSale|BM_RawPostSale"; do
  function=${pair%%|*} bench=${pair#*|}
  valgrind --tool=callgrind --toggle-collect="$function(*" --callgrind-out-file="$OUT/$bench.out" \
    "$BENCH_DIR/engine_bench" --benchmark_filter="$bench/1000/" --benchmark_min_time="$MIN_TIME" \
    >"$OUT/$bench.log" 2>&1
  read -r instructions calls < <(per_call "$OUT/$bench.out" "^${function//[()]/.}\\(" "BM_|RawPostSale\\(")
  printf '  %-16s %12d  (%d sales)\n' "$bench" "$instructions" "$calls"
done

echo "CSV import of 10,000 records, instructions per call (first call of the case, mean of the rest):"
valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$OUT/csv.out" \
  "$BENCH_DIR/csv_bench" --benchmark_filter='Import' --benchmark_repetitions="$REPETITIONS" >"$OUT/csv.log" 2>&1
for file in $(ls "$OUT"/csv.out.* | sort -t. -k3 -n); do
  label=$(sed -n 's/^desc: Trigger: Client Request: //p' "$file")
  echo "$label|$(awk '/^(summary|totals):/ {print $2; exit}' "$file")"
done | awk -F'|' '
  { if (!($1 in first)) { first[$1] = $2; order[++n] = $1 } else { rest[$1] += $2; count[$1]++ } }
  END { for (i = 1; i <= n; i++) { k = order[i]; printf "  %-28s %12d %12d\n", k, first[k], count[k] ? rest[k] / count[k] : first[k] } }'
echo "(callgrind files in $OUT)"
