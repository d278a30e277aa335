#!/usr/bin/env bash
# MORLEND's whole import of COUNT uploads with FILE_ID.DIZ, the search on
# and the built front-end extracting, timed against a shell loop that only
# extracts the same FILE_ID.DIZ files: ZIP uploads against unzip (goal: the
# import takes no longer than the loop alone), ARJ uploads and ZIPs whose
# FILE_ID.DIZ is shrunk (PKZIP 1.x) against 7zz (figures). Prints figures;
# asserts nothing.
#
#   bench/archive_import_bench.sh [--kind K] [--build DIR] [--count N] [--runs N] [--time] [--keep]
#
# --kind K     zip (default), arj or shrunk
# --build DIR  the build to time (default build/; a release build is meant)
# --count N    uploads (default 1000)
# --runs N     timed runs of each side (default 3)
# --time       bash's time even when hyperfine is installed
# --keep       leave the work directory for a look afterwards
# Uses hyperfine when it is installed, else bash's time.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build count=1000 runs=3 keep=0 use_hyperfine=1 kind=zip
while (($#)); do
  case $1 in
    --kind) kind=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --count) count=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --time) use_hyperfine=0; shift ;;
    --keep) keep=1; shift ;;
    *) sed -n '2,17p' "$0" >&2; exit 2 ;;
  esac
done
case $kind in
  zip) ext=ZIP tools="zip unzip" loop_name=unzip ;;
  arj) ext=ARJ tools="arj 7zz" loop_name=7zz ;;
  shrunk) ext=ZIP tools="7zz" loop_name=7zz ;;
  *) echo "unknown kind $kind (zip, arj or shrunk)" >&2; exit 2 ;;
esac
build=$(cd "$build" && pwd)
for f in morlend archivers/PKUNZIP.EXE archivers/ARJ.EXE bench/archive_bench_tree; do
  [[ -x $build/$f ]] || { echo "missing $build/$f: build first (scripts/build.sh)" >&2; exit 1; }
done
for c in $tools; do
  command -v "$c" >/dev/null || { echo "$c is not installed" >&2; exit 1; }
done

work=$(mktemp -d /tmp/mrl-archive-bench-XXXXXX)
if ((keep)); then
  trap 'echo "left in $work"' EXIT
else
  trap 'rm -rf "$work"' EXIT
fi

# The pristine tree; every timed import starts from a fresh copy of it.
echo "Making $count $kind uploads in $work/pristine ..."
"$build/bench/archive_bench_tree" "$work/pristine" "$count" "$build/archivers" "$kind"
if [[ $kind != shrunk ]]; then
  (
    cd "$work/pristine/DIZ"
    for d in */; do
      d=${d%/}
      if [[ $kind == zip ]]; then
        (cd "$d" && zip -q -X "../../FILES/$d.ZIP" FILE_ID.DIZ PROGRAM.EXE)
      else
        (cd "$d" && arj a -y -m1 "../../FILES/$d.ARJ" FILE_ID.DIZ PROGRAM.EXE >/dev/null)
      fi
    done
  )
  rm -rf "$work/pristine/DIZ"
fi

if [[ $kind == zip ]]; then
  extract='unzip -o -j -C -q "$a" FILE_ID.DIZ -d "$out"'
else
  extract='7zz e -y -bso0 -bsp0 -o"$out" "$a" FILE_ID.DIZ'
fi
cat > "$work/loop.sh" <<EOF
#!/usr/bin/env bash
out="$work/loop_out"
for a in "$work"/pristine/FILES/*.$ext; do
  $extract
done
EOF
cat > "$work/prepare.sh" <<EOF
#!/usr/bin/env bash
rm -rf "$work/run" "$work/loop_out" && cp -a "$work/pristine" "$work/run"
EOF
cat > "$work/import.sh" <<EOF
#!/usr/bin/env bash
cd "$work/run" && "$build/morlend" > "$work/morlend.out"
EOF
chmod +x "$work"/*.sh

# One untimed import to check that it does what is timed.
"$work/prepare.sh"
"$work/import.sh"
imported=$(($(stat -c %s "$work/run/DATA/BENCH.DIR") / 146))
from_diz=$(grep -c "Bench upload" <(tr -c '[:print:]' '\n' < "$work/run/DATA/BENCH.DIR") || true)
echo "Check run: $imported entries, $from_diz described from FILE_ID.DIZ" \
     "($(tail -n 1 "$work/morlend.out" | sed 's/^ *//'))"
if ((imported != count || from_diz != count)); then
  echo "the import did not describe every upload from its FILE_ID.DIZ" >&2
  exit 1
fi

if ((use_hyperfine)) && command -v hyperfine >/dev/null; then
  hyperfine --runs "$runs" --warmup 1 \
    --prepare "$work/prepare.sh" -n "MORLEND import ($count $kind uploads)" "$work/import.sh" \
    --prepare "$work/prepare.sh" -n "$loop_name loop ($count archives)" "$work/loop.sh" \
    --export-json "$work/hyperfine.json"
else
  ((use_hyperfine)) && echo "hyperfine is not installed (apt-get install hyperfine)"
  echo "bash time, $runs runs each, a fresh tree before every run"
  TIMEFORMAT=%R
  for side in "import:MORLEND import ($count $kind uploads)" "loop:$loop_name loop ($count archives)"; do
    times=()
    for ((i = 0; i < runs; i++)); do
      "$work/prepare.sh"
      times+=("$({ time "$work/${side%%:*}.sh" >/dev/null 2>&1; } 2>&1)")
    done
    printf '%s\n' "${times[@]}" | awk -v name="${side#*:}" '
      { t[NR] = $1; sum += $1; if (NR == 1 || $1 < min) min = $1; if ($1 > max) max = $1 }
      END { printf "%-32s mean %.3f s  (min %.3f, max %.3f, %d runs)\n", name, sum / NR, min, max, NR }'
  done
fi
