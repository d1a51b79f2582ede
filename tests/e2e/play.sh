#!/usr/bin/env bash
# Plays Quellmoor as a player does: the real program of the build in a private X server,
# driven only by X key and mouse events, judged by what it shows and writes. It starts a new
# game, quits through the window's close button (which saves), checks the saved game and plans
# from it a loop of track from a depot through a producing and a consuming station and back,
# starts again, resumes the same game, lays the loop with a Shift-drag and the arrow keys,
# buys a train at the depot, gives it the two stations as stops and sends it off, holds Tab
# until the statistics count a delivery, quits with Escape, and resumes once more to find the
# same train with the same route; the last quit is Escape to the menu and Escape.
#
#   play.sh GAME XPROBE E2EPLAN OUTDIR
#
# OUTDIR receives the screenshots of every step (shots/), the user folder (home/quellmoor with
# the log quellmoorlog.txt) and the game's console output. A message box or a dead game fails
# the run at once; every wait has a deadline and names what it waited for.
set -euo pipefail
e2eplan=$(realpath "$3")
source "$(dirname "$0")/lib.sh" "$1" "$2" "$4"
source "$(dirname "$0")/loop.sh"

# How many pieces of track the planet had in the last save or load of this run (the planet's
# line comes before the moon's).
rails_count() { # to|from
  grep -m1 -E "Serialized [0-9]+ bytes for [0-9]+ rails $1 disk" "$log" |
    sed -E 's/.* for ([0-9]+) rails.*/\1/'
}

# How many pieces of track (not counting freed slots) the planet has in autosave.dat.
pieces_saved() {
  "$e2eplan" describe "$userdir" 2>/dev/null | awk '$1 == "rails" {print $2}'
}

# --- a new game -----------------------------------------------------------------------------
launch
t_first_frame_new=$t_first_frame
start_from_menu "new-game" "$menu_y_new_game"
log_has "Planet has" || fail "a new game was started without generating a planet"
name=$(started_line | sed -E "s/.*Started game '([^']*)'.*/\1/")
t_started_new=$t_started
quit_by_close_button
t_quit_new=$t_quit
rails_new=$(rails_count to)
[ -n "$rails_new" ] || fail "the save at exit did not log its track"

step="saved game"
check_save

# Where a loop of track can run from a depot through a producer and its consumer and back,
# read from the saved game with the game's own loader.
step="plan the track"
"$e2eplan" loop "$userdir" >"$out/plan.txt" 2>"$out/plan-log.txt" ||
  fail "no loop of track found in the saved game (see $out/plan-log.txt)"
source "$out/plan.txt"
"$e2eplan" tiles "$userdir" >"$out/tiles.txt" 2>>"$out/plan-log.txt" ||
  fail "the saved game gave no tiles (see $out/plan-log.txt)"
pieces_new=$(pieces_saved)
say "loop from $plan_depot_name through $plan_producer_name and $plan_consumer_name:" \
  "$(wc -w <<<"$plan_tiles") tiles"

# --- the same game resumed ------------------------------------------------------------------
launch
start_from_menu "resumed-game" "$menu_y_resume"
step="resumed game"
log_has "Planet has" && fail "the resumed game generated a new planet instead of loading"
log_has "No saved game present" && fail "the game did not find autosave.dat"
log_has "Refused the saved game" && fail "the game refused its own saved game"
resumed=$(started_line | sed -E "s/.*Started game '([^']*)'.*/\1/")
[ "$resumed" = "$name" ] || fail "resumed '$resumed', but the saved game was '$name'"
t_started_resume=$t_started
[ "$(rails_count from)" = "$rails_new" ] || fail "loaded $(rails_count from) pieces of track, saved $rails_new"
lay_loop
start_train producer consumer
await_delivery
step="quit $run"
xdotool key Escape
await_exit "Escape on the menu"
t_quit_resume=$t_quit
check_save
step="the saved track"
rails_built=$(rails_count to)
nkeys=$(wc -w <<<"$plan_keys")
pieces_built=$(pieces_saved)
say "pieces of track: $pieces_new in the new game, $pieces_built after the Shift-drag and" \
  "$nkeys keys"
missing=$("$e2eplan" missing "$userdir" $plan_tiles 2>/dev/null | tr '\n' ';')
[ -z "$missing" ] || fail "the saved game lacks these pieces of the loop (fr md to): $missing"
[ "$pieces_built" = $((pieces_new + 1 + nkeys)) ] ||
  fail "the Shift-drag and $nkeys keys laid $((pieces_built - pieces_new)) pieces of track"
step="the saved train"
# The trains of the saved game with their routes: "train NAME route STOP,STOP stage N".
trains_saved() { "$e2eplan" describe "$userdir" 2>/dev/null | awk '$1 == "train" {print $2, $4}'; }
trains_built=$(trains_saved)
say "saved trains: $trains_built"
[ "$trains_built" = "Train00 $plan_producer_name,$plan_consumer_name" ] ||
  fail "the saved game holds the trains '$trains_built', not Train00 between" \
    "$plan_producer_name and $plan_consumer_name"

# --- the same game goes on when it resumes again ----------------------------------------------
launch
start_from_menu "resumed-again" "$menu_y_resume"
step="resumed train"
[ "$(rails_count from)" = "$rails_built" ] || fail "loaded $(rails_count from) pieces of track, saved $rails_built"
# T chooses the first train and turns the camera to it; its panel shows its two stops.
press t
"$xprobe" frames "$game_window" $((plan_turn_frames + 10)) $((5 * plan_turn_frames + 90)) >/dev/null ||
  fail "waited for the camera to turn to the train"
shot "resumed-train"
button_at "$stop_x" "$(panel_row_y 6)" || fail "T shows no train with two stops after RESUME"
# S chooses the first station; the mouse points at each line of its panel (the second from the
# left), the products first: each draws its product's flow arcs, and none may fail an
# assertion (the run's log is looked at when it ends).
step="station panel $run"
press s
for row in 0 1 2 3; do
  xdotool mousemove 300 "$(panel_row_y "$row")"
  frames 3
  shot "station-line-$row"
done
# Escape leaves the game for the menu, and Escape there quits; the game is saved on the way.
press Escape
wait_for 30 "the menu after Escape in the game" menu_shown
shot "menu-after-game"
step="quit $run"
xdotool key Escape
await_exit "Escape in the game and on the menu"
rails_escape=$(rails_count to)
[ "$rails_escape" = "$rails_built" ] || fail "quitting from the menu saved ${rails_escape:-no} track, not $rails_built pieces"
[ "$(trains_saved)" = "$trains_built" ] ||
  fail "after RESUME the saved game holds the trains '$(trains_saved)', not '$trains_built'"

step="done"
echo "Timings (ms): launch to first frame ${t_first_frame_new}, new game (Return to" \
  "\"Started game\") ${t_started_new}, quit to exit ${t_quit_new}, resume (Return to" \
  "\"Started game\") ${t_started_resume}, Escape on the menu to exit ${t_quit_resume}," \
  "Escape twice to exit ${t_quit};" \
  "one frame about ${frame_ms}"
echo "Screenshots: $out/shots"
passed
