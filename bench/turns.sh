# Sourced by the speed scripts that compare whole commands: they take turns,
# RUNS times (default 5), and each row gives the median wall seconds, the
# median user+system seconds and the largest peak memory, each table the load
# average before and after. Run in a scratch folder: `out` is made afresh
# before each command, and times.* are left there.
runs=${RUNS:-5}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# files_upto FOLDER... : regular files, at most $mb MB in all, on stdout
files_upto() {
  find "$@" -type f -size +0 -printf '%s %p\n' 2>/dev/null | sort -k2 |
    awk -v limit=$((mb * 1048576)) '!full { if (sum + $1 > limit) full = 1; else { sum += $1; print substr($0, length($1) + 2) } }'
}

# table PIN LABEL=COMMAND... : the commands take turns, RUNS times; PIN empty
# for every core, else a taskset list.
table() {
  local pin=$1 i where
  shift
  local -a labels=() commands=()
  for spec in "$@"; do labels+=("${spec%%=*}"); commands+=("${spec#*=}"); done
  if [ -n "$pin" ]; then where="cores $pin"; else where="all cores"; fi
  echo "-- $where, load $(cut -d' ' -f1-3 /proc/loadavg)"
  rm -f times.*
  # Each turn starts one command later: a command that follows one writing a
  # file gets that file's freed pages for its own, and no row always does.
  local turn k n=${#commands[@]}
  for turn in $(seq 0 $((runs - 1))); do
    for k in "${!commands[@]}"; do
      i=$(( (k + turn) % n ))
      rm -rf out && mkdir out
      local -a run=(bash -c "${commands[$i]}")
      [ -z "$pin" ] || run=(taskset -c "$pin" "${run[@]}")
      /usr/bin/time -f '%e %U %S %M' -o time.one "${run[@]}" > /dev/null 2>&1 || true
      tail -1 time.one >> "times.$i"
    done
  done
  printf '%-34s %8s %10s %10s\n' "" "wall s" "cpu s" "peak MB"
  for i in "${!labels[@]}"; do
    printf '%-34s %8s %10s %10s\n' "${labels[$i]}" \
      "$(cut -d' ' -f1 "times.$i" | median)" \
      "$(awk '{print $2 + $3}' "times.$i" | median)" \
      "$(awk '{ if ($4 > m) m = $4 } END { printf "%d", m / 1024 }' "times.$i")"
  done
  echo "   (load after: $(cut -d' ' -f1-3 /proc/loadavg))"
}
