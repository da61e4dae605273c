# Turns the Unicode character database (UnicodeData.txt, then PropList.txt) into the C++
# tables of core/unicode_portable.cpp: sorted code point ranges of letters (L*), decimal
# digits (Nd), numbers (N*) and white space, and the simple upper/lower case mappings.
# Plain POSIX awk, so that it runs wherever the build runs.

function hex(s,    i, n, c) {
  n = 0
  s = toupper(s)
  for (i = 1; i <= length(s); i++) {
    c = index("0123456789ABCDEF", substr(s, i, 1)) - 1
    n = n * 16 + c
  }
  return n
}

# Adds first..last to the range list `name`, merging with the previous range when adjacent.
function add(name, first, last) {
  if (count[name] > 0 && lo[name, count[name]] <= first && hi[name, count[name]] + 1 >= first) {
    if (last > hi[name, count[name]]) hi[name, count[name]] = last
    return
  }
  count[name]++
  lo[name, count[name]] = first
  hi[name, count[name]] = last
}

function classify(first, last, category) {
  if (substr(category, 1, 1) == "L") add("Letters", first, last)
  if (category == "Nd") add("Digits", first, last)
  if (substr(category, 1, 1) == "N") add("Numbers", first, last)
}

function emit(name,    i) {
  printf "constexpr Range k%s[] = {\n", name
  for (i = 1; i <= count[name]; i++) printf "    {0x%X, 0x%X},\n", lo[name, i], hi[name, i]
  printf "};\n"
}

BEGIN { FS = ";" }

FNR == 1 { file++ }

file == 1 {
  cp = hex($1)
  if ($2 ~ /, First>$/) { range_first = cp; next }
  if ($2 ~ /, Last>$/) { classify(range_first, cp, $3); next }
  classify(cp, cp, $3)
  if ($13 != "") upper[++uppers] = sprintf("{0x%s, 0x%s}", $1, $13)
  if ($14 != "") lower[++lowers] = sprintf("{0x%s, 0x%s}", $1, $14)
  next
}

file == 2 && $0 !~ /^#/ && $2 ~ /^ *White_Space/ {
  gsub(/ /, "", $1)
  split($1, bounds, /\.\./)
  first = hex(bounds[1])
  add("Spaces", first, bounds[2] == "" ? first : hex(bounds[2]))
}

END {
  print "// Generated from the Unicode character database by cmake/unicode_tables.awk."
  emit("Letters"); emit("Digits"); emit("Numbers"); emit("Spaces")
  printf "constexpr CaseMapping kUpper[] = {\n"
  for (i = 1; i <= uppers; i++) printf "    %s,\n", upper[i]
  printf "};\nconstexpr CaseMapping kLower[] = {\n"
  for (i = 1; i <= lowers; i++) printf "    %s,\n", lower[i]
  printf "};\n"
}
