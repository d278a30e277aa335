#!/usr/bin/env bash
# mrllist's peak memory and time on one large area, in every form it writes
# (the list, --raw, --json, --files-bbs, --allfiles), in each layout family.
#   bench/list_bench.sh [--build DIR] [--entries N] [--layout L]... [--keep]
# Without --layout, every family (pre, y2ka2, 1.20, 1.20h, 1.40).
set -euo pipefail

build=build entries=100000 layouts=() keep=0
while (($#)); do
  case $1 in
    --build) build=$2; shift 2 ;;
    --entries) entries=$2; shift 2 ;;
    --layout) layouts+=("$2"); shift 2 ;;
    --keep) keep=1; shift ;;
    *) echo "usage: $0 [--build DIR] [--entries N] [--layout L]... [--keep]" >&2; exit 2 ;;
  esac
done
((${#layouts[@]})) || layouts=(pre y2ka2 1.20 1.20h 1.40)

# GNU time and jq.
"$(dirname "$0")/../scripts/install-deps.sh" --bench

build=$(cd "$build" && pwd)
mrllist=$build/mrllist tree=$build/bench/list_bench_tree
for p in "$mrllist" "$tree"; do [[ -x $p ]] || { echo "missing $p: build first" >&2; exit 1; }; done

work=$(mktemp -d /tmp/mrl-list-bench-XXXXXX)
cleanup() { if ((keep)); then echo "work directory kept: $work"; else rm -rf "$work"; fi; }
trap cleanup EXIT

goal_kb=$((16 * 1024))
printf '%-6s %-13s %10s %8s %12s  %s\n' layout form "peak MB" seconds "output MB" "goal: peak below 16 MB"
for layout in "${layouts[@]}"; do
  rm -rf "$work/bbs"
  "$tree" "$work/bbs" "$entries" "$layout"
  for form in list --raw --json --files-bbs --allfiles; do
    args=()
    case $form in
      list) ;;
      --files-bbs) args=(--files-bbs 1) ;;
      *) args=("$form") ;;
    esac
    (cd "$work/bbs" && /usr/bin/time -f '%M %e' -o "$work/time" "$mrllist" "${args[@]}" >"$work/out")
    read -r peak_kb secs <"$work/time"
    # The output is whole: every entry in it.
    case $form in
      --json) got=$(jq '.areas[0].entries | length' "$work/out") ;;
      --files-bbs) got=$(grep -c '^L' "$work/out") ;;
      *) got=$(grep -c 'L[0-9]\{7\}\.ZIP' "$work/out") ;;
    esac
    [[ $got == "$entries" ]] || { echo "$layout $form: $got entries in the output, not $entries" >&2; exit 1; }
    verdict=met; ((peak_kb < goal_kb)) || verdict=MISSED
    printf '%-6s %-13s %10.1f %8s %12.1f  %s\n' "$layout" "$form" "$(awk -v k="$peak_kb" 'BEGIN { print k / 1024 }')" \
      "$secs" "$(awk -v b="$(stat -c %s "$work/out")" 'BEGIN { print b / 1048576 }')" "$verdict"
  done
done
