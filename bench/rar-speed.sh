#!/usr/bin/env bash
# RAR speed, ours beside unar on the same archives: extract every readable
# committed rar-rarfile fixture, many rounds (no RAR writer is installed, so no
# large input can be made here). Needs a built tree (build/bin), unar and bc.
set -euo pipefail
. "$(dirname "$0")/drive.sh"
shared="$root/tests/fixtures/outside/rar-rarfile"
rounds="${ROUNDS:-50}"
work="$(mktemp -d "${TMPDIR:-/tmp}/rar-speed.XXXXXX")"
trap 'rm -rf "$work"' EXIT
archives=(rar3-subdirs.rar rar3-vols.part1.rar rar5-solid.rar rar5-subdirs.rar rar5-vols.part1.rar seektest.rar)

ours() { for i in $(seq "$rounds"); do for a in "${archives[@]}"; do run_ours extract "$shared/$a" "$work/o$i" || true; done; done; }
ref() { for i in $(seq "$rounds"); do for a in "${archives[@]}"; do unar -q -f -o "$work/r$i" "$shared/$a" > /dev/null 2>&1 || true; done; done; }
t_ours=$(seconds ours)
t_ref=$(seconds ref)
echo "extract x$rounds: $ours_name ${t_ours}s   unar ${t_ref}s   ratio $(echo "scale=2; $t_ours / $t_ref" | bc)"
