#!/usr/bin/env bash
# A train to the moon and back, played as a player does, through X input only: a new game is
# saved and a loop of track planned from it (e2eplan rocket) from a depot through a farm, a
# bakery and the spaceport's launch line and home. The game resumed, the loop is laid with two
# Shift-drags (at the depot and at the tunnel exit) and the arrow keys; a train bought at the
# depot gets the farm, the bakery and the spaceport as its stops, so that it brings the
# bakery's food to the spaceport and climbs the launch tower into the rocket. Tab, held, runs
# the game until the stored statistics count a flight, and on until the rocket has brought the
# train home and it has rolled off the tower.
#
#   rocket.sh GAME XPROBE E2EPLAN OUTDIR
#
# OUTDIR receives the screenshots (shots/, the camera following the train up the tower and
# away, and the view once the rocket has reached the moon), the user folder and the console.
set -euo pipefail
e2eplan=$(realpath "$3")
source "$(dirname "$0")/lib.sh" "$1" "$2" "$4"
source "$(dirname "$0")/loop.sh"

# --- a new game, and the plan from its save ---------------------------------------------------
launch
start_from_menu "new-game" "$menu_y_new_game"
quit_by_close_button
check_save
step="plan the track"
"$e2eplan" rocket "$userdir" >"$out/plan.txt" 2>"$out/plan-log.txt" ||
  fail "no loop of track through a farm, a bakery and the spaceport (see $out/plan-log.txt)"
source "$out/plan.txt"
say "loop from $plan_depot_name through $plan_farm_name, $plan_bakery_name and" \
  "$plan_spaceport_name: $(wc -w <<<"$plan_tiles") tiles"

# --- the loop laid and the train sent ---------------------------------------------------------
launch
start_from_menu "resumed-game" "$menu_y_resume"
lay_loop
# The keys stop at the tunnel: the track beyond it starts at the tunnel exit, seen from above
# the spaceport.
focus_station "$plan_spaceport_tile" "$plan_spaceport_name" "$plan_spaceport"
lay_track "$plan_drag2" "$plan_keys2" 0
# 0 forgets every choice; D chooses the depot again, whose panel sells the train.
press 0
selected_station=-1
for ((i = 0; i <= plan_depot; i++)); do press d; done
start_train farm bakery spaceport

# --- the flight -------------------------------------------------------------------------------
# T chooses the train and F makes the camera follow it: up the tower, where it stays while the
# rocket flies. Tab, held for rounds of frames, runs the game; a screenshot every 30 frames.
step="follow the train $run"
press t
press f
flights() { stat_value s_flights; }
# Tab runs six times the steps of a frame, at most 72 of 1/240 s: 0.3 s of the game.
tab_frames() { # frames, shot name
  local n
  xdotool keydown Tab
  for ((n = 0; n < $1; n += 30)); do
    "$xprobe" frames "$game_window" 30 150 >/dev/null ||
      { xdotool keyup Tab; watch_game; fail "waited 150 s for 30 frames"; }
    shot "$2"
  done
  xdotool keyup Tab
  frames 2
}
step="to the moon $run"
before=$(stat_value s_flights)
for round in $(seq 8); do
  say "Tab held for 300 frames (round $round)"
  tab_frames 300 "flight"
  to_menu
  [ "$(flights)" -gt "${before:-0}" ] && break
  [ "$round" = 8 ] && fail "no flight after 8 rounds of 300 frames with Tab"
  resume_in_memory
done
say "flights: ${before:-0} before the train, $(flights) after"
resume_in_memory
# The rocket stands on the moon for 15 s of the game: the whole sky seen from far out.
xdotool key KP_Multiply
frames 20
shot "moon"

# --- home again -------------------------------------------------------------------------------
# The return takes about as long as the way out; the saved game tells where the rocket and the
# train are. A game that is not yet back is resumed from its save and run on.
step="home $run"
home() {
  "$e2eplan" describe "$userdir" 2>/dev/null |
    awk '$1 == "rocket" && $4 == 0 && $6 == -1 && $8 == 0 { r = 1 }
         $1 == "train" && $6 != 6 && $6 != 7 { t = 1 } END { exit !(r && t) }'
}
for round in 1 2 3; do
  tab_frames 300 "return"
  quit_by_close_button
  home && break
  [ "$round" = 3 ] && fail "the train is not home after the flight: $("$e2eplan" describe "$userdir" 2>/dev/null | tr '\n' ';')"
  launch
  start_from_menu "resumed-$round" "$menu_y_resume"
done
say "saved: $("$e2eplan" describe "$userdir" 2>/dev/null | grep -E '^(train|rocket)' | tr '\n' ';')"
[ "$(stat_value s_flights)" -ge 1 ] || fail "the statistics count no flight"
passed
