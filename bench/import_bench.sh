#!/usr/bin/env bash
# The whole import against its floor: MORLEND and build/bench/import_floor
# on the same generated BBS, side by side; then four times the entries, the
# run in a terminal (tmux) against the piped run, peak memory at both sizes,
# and (with --strace) the host calls per listed entry.
#   bench/import_bench.sh [--build DIR] [--areas N] [--entries N] [--runs N] [--layout L] [--strace] [--keep]
# --layout writes the BBS in that family's records (pre, y2ka2, 1.20, 1.20h, 1.40).
set -euo pipefail

build=build areas=50 entries=2000 runs=5 layout=pre do_strace=0 keep=0
while (($#)); do
  case $1 in
    --build) build=$2; shift 2 ;;
    --areas) areas=$2; shift 2 ;;
    --entries) entries=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --layout) layout=$2; shift 2 ;;
    --strace) do_strace=1; shift ;;
    --keep) keep=1; shift ;;
    *) echo "usage: $0 [--build DIR] [--areas N] [--entries N] [--runs N] [--layout L] [--strace] [--keep]" >&2; exit 2 ;;
  esac
done

# What the benchmark needs beyond the build: hyperfine, GNU time, tmux,
# strace, jq.
"$(dirname "$0")/../scripts/install-deps.sh" --bench

build=$(cd "$build" && pwd)
morlend=$build/morlend floor=$build/bench/import_floor tree=$build/bench/import_bench_tree
for p in "$morlend" "$floor" "$tree"; do [[ -x $p ]] || { echo "missing $p: build first" >&2; exit 1; }; done

work=$(mktemp -d /tmp/mrl-import-bench-XXXXXX)
session=mrl-import-bench-$$
cleanup() {
  tmux kill-session -t "$session" 2>/dev/null || true
  if ((keep)); then echo "work directory kept: $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

big=$((entries * 4))
echo "Generating: $areas areas x $entries entries, and x $big, layout $layout"
"$tree" "$work/base" "$areas" "$entries" "$layout"
"$tree" "$work/base4" "$areas" "$big" "$layout"

fresh() { rm -rf "$work/run"; cp -a "$1" "$work/run"; }
run_morlend() { (cd "$work/run" && "$morlend" --drive "C=$work/run" "$@"); }

# One untimed import first: every new entry imported.
fresh "$work/base"
summary=$(run_morlend | tail -1)
echo "Check run: $summary"

seconds() { jq -r ".results[$2].median" "$1"; }
# min / median / max of one command's runs.
spread() { jq -r ".results[$2] | \"\\(.min) \\(.median) \\(.max)\"" "$1" | awk '{ printf "%.3f %.3f %.3f", $1, $2, $3 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo
echo "== MORLEND against the floor, $((areas * entries)) listed entries, stdout to /dev/null"
hyperfine --runs "$runs" --warmup 1 --export-json "$work/side.json" \
  --prepare "rm -rf '$work/run' && cp -a '$work/base' '$work/run'" \
  -n MORLEND "cd '$work/run' && '$morlend' --drive 'C=$work/run' >/dev/null" \
  -n floor "'$floor' '$work/run' $areas >/dev/null" \
  -n floor-with-opens "'$floor' --opens '$work/run' $areas >/dev/null"
t_m=$(seconds "$work/side.json" 0) t_f=$(seconds "$work/side.json" 1) t_fo=$(seconds "$work/side.json" 2)

echo
echo "== four times the entries ($((areas * big)))"
hyperfine --runs "$runs" --export-json "$work/big.json" \
  --prepare "rm -rf '$work/run' && cp -a '$work/base4' '$work/run'" \
  -n MORLEND-4x "cd '$work/run' && '$morlend' --drive 'C=$work/run' >/dev/null" \
  -n floor-4x "'$floor' '$work/run' $areas >/dev/null" \
  -n floor-with-opens-4x "'$floor' --opens '$work/run' $areas >/dev/null"
t_m4=$(seconds "$work/big.json" 0) t_f4=$(seconds "$work/big.json" 1) t_fo4=$(seconds "$work/big.json" 2)

# The terminal run: MORLEND on an 80 x 25 tmux pane, its own time taken
# inside the pane; the piped run timed the same way.
timed_run() {  # $1: "tmux" or "pipe"; prints seconds
  fresh "$work/base"
  rm -f "$work/t.out"
  local cmd="cd '$work/run' && s=\$(date +%s.%N) && '$morlend' --drive 'C=$work/run'"
  if [[ $1 == pipe ]]; then
    bash -c "$cmd | cat >/dev/null; e=\$(date +%s.%N); echo \$s \$e > '$work/t.out'"
  else
    tmux new-session -d -s "$session" -x 80 -y 25 \
      "$cmd; e=\$(date +%s.%N); echo \$s \$e > '$work/t.out'"
    while [[ ! -s $work/t.out ]]; do sleep 0.1; done
    tmux kill-session -t "$session" 2>/dev/null || true
  fi
  awk '{ printf "%.3f\n", $2 - $1 }' "$work/t.out"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo
echo "== terminal (tmux, 80 x 25) against piped, $runs runs each"
t_tty=$(for _ in $(seq "$runs"); do timed_run tmux; done | median)
t_pipe=$(for _ in $(seq "$runs"); do timed_run pipe; done | median)

peak_mb() {  # tree; prints MORLEND's peak resident size in MB
  fresh "$1"
  local kb
  kb=$( (cd "$work/run" && /usr/bin/time -f %M "$morlend" --drive "C=$work/run" >/dev/null) 2>&1 | tail -1)
  awk -v k="$kb" 'BEGIN { printf "%.1f", k / 1024 }'
}
peak=$(peak_mb "$work/base") peak4=$(peak_mb "$work/base4")

echo
printf "%-44s %12s %10s\n" "" result goal
printf "%-44s %12s %10s\n" "MORLEND / floor ($((areas * entries)) entries)" "$(ratio "$t_m" "$t_f")x" "<= 1.5x"
printf "%-44s %12s %10s\n" "MORLEND / floor with the opens" "$(ratio "$t_m" "$t_fo")x" "<= 1.2x"
printf "%-44s %12s %10s\n" "MORLEND / floor ($((areas * big)) entries)" "$(ratio "$t_m4" "$t_f4")x" "<= 1.5x"
printf "%-44s %12s %10s\n" "MORLEND / floor with the opens, 4x" "$(ratio "$t_m4" "$t_fo4")x" "<= 1.2x"
printf "%-44s %12s %10s\n" "4x entries: time / time of 1x" "$(ratio "$t_m4" "$t_m")x" "<= 4.4x"
echo "  min median max (s):"
printf "    %-40s %s\n" "MORLEND" "$(spread "$work/side.json" 0)" "floor" "$(spread "$work/side.json" 1)" \
  "floor with the opens" "$(spread "$work/side.json" 2)" "MORLEND-4x" "$(spread "$work/big.json" 0)" \
  "floor-4x" "$(spread "$work/big.json" 1)" "floor-with-opens-4x" "$(spread "$work/big.json" 2)"
printf "%-44s %12s %10s\n" "terminal / piped" "$(ratio "$t_tty" "$t_pipe")x" "<= 1.2x"
printf "%-44s %12s %10s\n" "  terminal, piped median (s)" "$(printf '%.3f %.3f' "$t_tty" "$t_pipe")" ""
printf "%-44s %12s %10s\n" "peak memory, $((areas * entries)) entries" "$peak MB" "< 16 MB"
printf "%-44s %12s %10s\n" "peak memory, $((areas * big)) entries" "$peak4 MB" "< 8 MB"

if ((do_strace)); then
  listed=$((areas * entries))
  per_entry() {  # strace -c output file
    awk -v n="$listed" '$NF ~ /^[a-z_0-9]+$/ && $4 ~ /^[0-9]+$/ && $NF != "total" {
      printf "  %-12s %6.2f\n", $NF, $4 / n }' "$1" | sort -k2 -nr | head -10
  }
  fresh "$work/base"
  (cd "$work/run" && strace -c -o "$work/strace-morlend.txt" "$morlend" --drive "C=$work/run" >/dev/null)
  fresh "$work/base"
  strace -c -o "$work/strace-floor.txt" "$floor" "$work/run" "$areas" >/dev/null
  fresh "$work/base"
  strace -c -o "$work/strace-floor-opens.txt" "$floor" --opens "$work/run" "$areas" >/dev/null
  echo
  echo "host calls per listed entry, MORLEND:"; per_entry "$work/strace-morlend.txt"
  echo "host calls per listed entry, floor:"; per_entry "$work/strace-floor.txt"
  echo "host calls per listed entry, floor with the opens:"; per_entry "$work/strace-floor-opens.txt"
fi
