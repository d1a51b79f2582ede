#!/usr/bin/env bash
# How long a player waits at the start and the end of a game, taken from the same time stamps
# as the play-through: launch to the first frame of the main menu, NEW GAME (Return) to the
# game's "Started game" line, the close button to the end of the process, and RESUME (Return)
# to "Started game". Each is measured RUNS times; the median and the range are printed.
#
#   timings.sh GAME XPROBE OUTDIR [RUNS]
set -euo pipefail
runs=${4:-3}
source "$(dirname "$0")/lib.sh" "$1" "$2" "$3"

launch_ms=() new_ms=() quit_ms=() resume_ms=()
for ((i = 0; i < runs; i++)); do
  rm -f "$userdir/autosave.dat"
  launch
  launch_ms+=("$t_first_frame")
  start_from_menu "new-game" "$menu_y_new_game"
  new_ms+=("$t_started")
  quit_by_close_button
  quit_ms+=("$t_quit")
  launch
  start_from_menu "resumed-game" "$menu_y_resume"
  resume_ms+=("$t_started")
  quit_by_close_button
  quit_ms+=("$t_quit")
done

figure() { # name values...
  local name=$1
  shift
  printf '%s\n' "$@" | sort -n | awk -v name="$name" '
    { v[NR] = $1 }
    END { printf "%-32s median %6d ms  (%d..%d ms, %d runs)\n", name, v[int((NR + 1) / 2)], v[1], v[NR], NR }'
}
echo "== whole-game timings"
figure "launch to the main menu" "${launch_ms[@]}"
figure "NEW GAME to the game" "${new_ms[@]}"
figure "RESUME to the game" "${resume_ms[@]}"
figure "close button to exit" "${quit_ms[@]}"
