#!/usr/bin/env bash
# How long a player waits at the start and the end of a game, as the screen shows it: launch to
# the first frame that shows the main menu, NEW GAME (Return) to the first game frame (the
# planet at the start camera) and to the planet zoomed in, RESUME (Return) likewise, and the
# close button to the end of the process. A frame is
# seen by its pixels (xprobe shows), not by the window's mapping, which comes before anything is
# drawn. The game's own "Started game ... in N ms" line is printed beside them. Each is
# measured RUNS times; the median and the range are printed, with the load of the machine.
#
#   timings.sh GAME XPROBE OUTDIR [RUNS]
set -euo pipefail
runs=${4:-3}
source "$(dirname "$0")/lib.sh" "$1" "$2" "$3"

# The menu shows its text on its background; the planet, once shown, fills a box right of and
# below the middle of the screen with its tiles, where the menu and "Terraforming..." leave
# the background alone. The camera starts far out and zooms in over the first frames, a few
# steps a frame: the first game frame shows the planet about 330 pixels across its radius,
# which covers most of first_frame_box; it reaches planet_box some frames later.
menu_drawn_pixels=2000
first_frame_box=(1100 560 200 200)
planet_box=(1300 750 200 200)
planet_drawn_pixels=20000

# Launches the game and sets t_menu_shown, the ms from launch to its first frame with the menu.
launch_until_menu() {
  local seen=$out/menu-seen.txt
  "$xprobe" shows "Quellmoor v" 0 0 0 0 "$menu_drawn_pixels" 60 >"$seen" &
  local probe=$!
  launch
  wait "$probe" || fail "waited 60 s for a frame that shows the menu"
  t_menu_shown=$((($(cat "$seen") - t_launch) / 1000000))
  say "the first frame that shows the menu came ${t_menu_shown} ms after launch"
}

# Chooses the menu row at Y with Return and sets t_first_shown and t_planet_shown, the ms from
# Return to the first game frame and to the first frame that shows the planet zoomed in; then
# waits for the game's "Started game" line.
start_until_planet() { # what the shot is called, the y of the menu row
  step="menu $run"
  wait_for 30 "the log to say which game is in progress" log_has "in progress."
  menu_point "$screen_cx" "$2"
  frames 2
  local seen=$out/planet-seen.txt first=$out/first-seen.txt
  "$xprobe" shows "$game_window" "${first_frame_box[@]}" "$planet_drawn_pixels" 90 >"$first" &
  local first_probe=$!
  "$xprobe" shows "$game_window" "${planet_box[@]}" "$planet_drawn_pixels" 90 >"$seen" &
  local probe=$!
  local t0=$(date +%s%N)
  say "key Return"
  xdotool key --clearmodifiers Return
  step="start game $run"
  wait "$first_probe" || fail "waited 90 s for the first game frame"
  wait "$probe" || fail "waited 90 s for a frame that shows the planet"
  t_first_shown=$((($(cat "$first") - t0) / 1000000))
  t_planet_shown=$((($(cat "$seen") - t0) / 1000000))
  shot "$1"
  wait_for 90 "the log line \"Started game '...' in N ms.\"" log_has "Started game '"
  say "the first game frame came ${t_first_shown} ms after Return, the planet zoomed in" \
    "${t_planet_shown} ms; $(started_line)"
}

launch_ms=() new_first_ms=() new_ms=() quit_ms=() resume_first_ms=() resume_ms=() loads=()
for ((i = 0; i < runs; i++)); do
  rm -f "$userdir/autosave.dat"
  loads+=("$(cut -d' ' -f1 /proc/loadavg)")
  launch_until_menu
  launch_ms+=("$t_menu_shown")
  start_until_planet "new-game" "$menu_y_new_game"
  new_first_ms+=("$t_first_shown")
  new_ms+=("$t_planet_shown")
  quit_by_close_button
  quit_ms+=("$t_quit")
  launch_until_menu
  launch_ms+=("$t_menu_shown")
  start_until_planet "resumed-game" "$menu_y_resume"
  resume_first_ms+=("$t_first_shown")
  resume_ms+=("$t_planet_shown")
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
echo "== whole-game timings (load average at each run's start: ${loads[*]})"
figure "launch to first menu frame" "${launch_ms[@]}"
figure "NEW GAME to first game frame" "${new_first_ms[@]}"
figure "NEW GAME to planet zoomed in" "${new_ms[@]}"
figure "RESUME to first game frame" "${resume_first_ms[@]}"
figure "RESUME to planet zoomed in" "${resume_ms[@]}"
figure "close button to exit" "${quit_ms[@]}"
