#!/usr/bin/env bash
# A train to the moon and back, played as a player does, through X input only, in two parts
# that each fit a test's time: the track, and the train with its flight.
#
#   rocket.sh GAME XPROBE E2EPLAN OUTDIR             the track
#   rocket.sh GAME XPROBE E2EPLAN OUTDIR TRACKDIR    the flight, from the track part's OUTDIR
#
# The track: a new game is saved and a loop of track planned from it (e2eplan rocket) from a
# depot through a farm, a bakery and the spaceport's launch line and home. The game resumed,
# the loop is laid in two runs: a Shift-drag at the depot's exit and the arrow keys up to the
# launch line, and a Shift-drag beyond the tunnel exit and the keys home to the depot's entry.
# The save at the close button must hold every piece of the loop.
#
# The flight: that save resumed, a train bought at the depot gets the farm, the bakery and the
# spaceport as its stops: its first round teaches the stations where their products go, its
# second brings the bakery's food to the spaceport and climbs the launch tower into the
# rocket. Tab, held, runs the game until the stored statistics count a flight, and on until
# the rocket has brought the train home and it has rolled off the tower.
#
# OUTDIR receives the screenshots (shots/; in the flight, the camera following the train up
# the tower and the rocket away, and the far view with the moon once the rocket stands
# there), the plan, the user folder and the console of each run.
set -euo pipefail
e2eplan=$(realpath "$3")
trackdir=${5:+$(realpath "$5")}
source "$(dirname "$0")/lib.sh" "$1" "$2" "$4"
keys_per_frame=8
source "$(dirname "$0")/loop.sh"

# "train NAME route STOPS stage N" and "rocket NAME stage N payload TRAIN world W" of the save.
saved() { "$e2eplan" describe "$userdir" 2>/dev/null | grep -E '^(train|rocket)' | tr '\n' ';'; }
missing_check() {
  step="the saved track"
  missing=$("$e2eplan" missing "$userdir" $plan_tiles 2>/dev/null | tr '\n' ';')
  [ -z "$missing" ] || fail "the saved game lacks these pieces of the loop (fr md to): $missing"
}
# Closer to the ground (a wheel step is 0.9 of the distance): the tiles are wider on the
# screen and the edges of a drag easier to find, and when the camera turns to the spaceport it
# cannot look at it through the moon, which stands 4.5 planet radii out. Nearer still, it
# tilts up to the sky.
zoom_in() {
  step="zoom in $run"
  for _ in 1 2 3 4; do xdotool click 4; frames 1; done
}

if [ -z "$trackdir" ]; then
  # --- a new game, and the plan from its save -------------------------------------------------
  launch
  start_from_menu "new-game" "$menu_y_new_game"
  quit_by_close_button
  check_save
  step="plan the track"
  "$e2eplan" rocket "$userdir" >"$out/plan.txt" 2>"$out/plan-log.txt" ||
    fail "no loop of track through a farm, a bakery and the spaceport (see $out/plan-log.txt)"
  source "$out/plan.txt"
  "$e2eplan" tiles "$userdir" >"$out/tiles.txt" 2>>"$out/plan-log.txt" ||
    fail "the saved game gave no tiles (see $out/plan-log.txt)"
  say "loop from $plan_depot_name through $plan_farm_name, $plan_bakery_name and" \
    "$plan_spaceport_name: $(wc -w <<<"$plan_tiles") tiles"

  # --- the loop laid and saved ----------------------------------------------------------------
  launch
  start_from_menu "resumed-game" "$menu_y_resume"
  lay_loop
  # The keys stop at the tunnel: the track beyond it starts at the tunnel exit, seen from
  # above the spaceport.
  zoom_in
  focus_station "$plan_spaceport_tile" "$plan_spaceport_name" "$plan_spaceport"
  lay_track "$plan_drag2" "$plan_keys2" 0
  quit_by_close_button
  check_save
  missing_check
  passed
  exit 0
fi

# --- the train sent -----------------------------------------------------------------------------
step="the track part's save"
[ -s "$trackdir/plan.txt" ] && [ -s "$trackdir/home/quellmoor/autosave.dat" ] ||
  fail "the track part left no plan and saved game in $trackdir"
cp "$trackdir/plan.txt" "$out/plan.txt"
mkdir -p "$userdir"
# The surfaces drawn from the saved globes belong with the save: without them the game
# refuses it and starts a new one.
cp "$trackdir/home/quellmoor/"{autosave.dat,plntx.geo,plntx.top,moonx.geo,moonx.top} "$userdir/"
source "$out/plan.txt"
"$e2eplan" tiles "$userdir" >"$out/tiles.txt" 2>"$out/plan-log.txt" ||
  fail "the saved game gave no tiles (see $out/plan-log.txt)"
launch
start_from_menu "resumed-game" "$menu_y_resume"
! log_has "Refused the saved game" || fail "the game refused the track part's save"
step="choose $plan_depot_name with D $run"
for ((i = 0; i <= plan_depot; i++)); do press d; done
# The stops are clicked where looks at the screen place them; the spaceport's closer to the
# ground, below the moon.
survey "$plan_turn_frames"
before_stop() { # role
  [ "$1" = spaceport ] || return 0
  zoom_in
  survey 0
}
start_train farm bakery spaceport

# --- the flight -------------------------------------------------------------------------------
# T chooses the train and F makes the camera follow it: up the tower, where it stays while the
# rocket flies.
step="follow the train $run"
press t
press f
# Tab runs six times the steps of a frame, at most 72 of 1/240 s: 0.3 s of the game. A shot
# every 30 frames.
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
# The statistics start with this part's user folder: no flight yet.
before=0
for round in $(seq 8); do
  say "Tab held for 150 frames (round $round)"
  tab_frames 150 "flight"
  to_menu
  [ "$(stat_value s_flights)" -gt "$before" ] && break
  trouble=$(grep -m1 -E "Did not find a path|hit a dead end" "$log" || true)
  [ -z "$trouble" ] || fail "the train is stuck: $trouble"
  [ "$round" = 8 ] && fail "no flight after 8 rounds of 150 frames with Tab"
  resume_in_memory
done
say "flights: $before before the train, $(stat_value s_flights) after"
resume_in_memory
# The rocket stands on the moon for 15 s of the game, some 300 frames without Tab: the whole
# sky seen from far out.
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
  tab_frames 150 "return"
  quit_by_close_button
  home && break
  [ "$round" = 3 ] && fail "the train is not home after the flight: $(saved)"
  launch
  start_from_menu "resumed-$round" "$menu_y_resume"
done
say "saved: $(saved)"
[ "$(stat_value s_flights)" -ge 1 ] || fail "the statistics count no flight"
passed
