#!/usr/bin/env bash
# The tutorial played as a player follows its fifteen prompts, through X input only: the two
# drags from the letters A to B and B to C, the arrow keys that extend the track left,
# straight and right and back up once, the globe turned until the depot is faced, the loop of
# track from the depot to the smelter, on to the warehouse and back (a Shift-drag and arrow
# keys per leg), the depot clicked for NEW TRAIN, the smelter and the warehouse added as the
# new train's stops and DEPART; then the tutorial ends in the menu with its achievement. Each
# prompt is waited for in the log ("Tutorial step N of 15").
#
# Where a tile or an edge lies on the screen comes from the '/' key: it names the tile and
# the edge under the mouse and logs the projection of the globe onto the window, which puts
# the tiles of the tutorial world (`tutorplan tiles`) on the screen. Every aimed point is
# looked at once more before it is used, and every Shift-drag must name in the log the piece
# that was planned: a drag that lays nothing or another piece fails the run, naming the drag.
# Leaving through the close button must not save the tutorial's world.
#
#   tutorial.sh GAME XPROBE TUTORPLAN OUTDIR
set -euo pipefail
here=$(dirname "$(realpath "$0")")
tutorplan=$(realpath "$3")
source "$here/lib.sh" "$1" "$2" "$4"
source "$here/aim.sh"

# Where the tutorial builds: its layout's tiles (the first drag joins the edge A of tiles
# 101 and 41 to the edge B of tiles 41 and 147, the second B to the edge C of 147 and 148).
tile_a=101
tile_b=41
tile_c=147
tile_d=148
tile_depot=12
smelter_tile=16
warehouse_tile=43

"$tutorplan" tiles | grep '^tile ' >"$out/tiles.txt" || fail "tutorplan gave no tiles"
# The loop's legs: the headless replay runs while the game starts.
"$tutorplan" >"$out/legs.txt" 2>&1 &
legs_pid=$!

await_step() { # N: waits for the tutorial's prompt N
  step_has() { log_has "^Tutorial step $1 of 15"; }
  wait_for 60 "the tutorial's prompt $1" step_has "$1"
  say "$(grep -m1 "^Tutorial step $1 of 15" "$log")"
}

# Waits for the prompt N while Tab, held, runs the game faster.
await_step_fast() { # N
  xdotool keydown Tab
  await_step "$1"
  xdotool keyup Tab
  frames 2
}

# The letters on the screen, left to right: "x y" of each, in `marks`.
marks_find() {
  shot "marks"
  marks=$("$here/marks.py" "$(last_shot)" | awk '{print $1, $2}' | tr '\n' ' ')
}

# lay_leg FR MD TO KEY...: the piece on MD from FR to TO by a Shift-drag, then the arrow keys
# that extend it.
lay_leg() {
  local k
  lay_piece "$1" "$2" "$3"
  shift 3
  # The game takes every key of a frame in turn: one frame apart is enough.
  say "$# arrow keys: $*"
  for k in "$@"; do
    xdotool key --clearmodifiers "$k"
    frames 1
  done
}

# --- the tutorial from the menu --------------------------------------------------------------
launch
start_from_menu "tutorial" "$menu_y_tutorial"
[ "$(started_line | sed -E "s/.*Started game '([^']*)'.*/\1/")" = Sandbox ] ||
  fail "the tutorial started '$(started_line)'"
await_step 1

# The first drag: from inside tile A at its edge with B (the letter A) to inside B at its edge
# with C (the letter B); the second on from there to inside C at its edge with D (the letter
# C).
step="drag A to B"
# The camera glides in after the start.
camera_at_rest
marks_find
read -r b_x b_y a_x a_y rest <<<"$marks"
[ -n "$a_y" ] && [ -z "${rest:-}" ] || fail "not two letters on the screen: $marks"
say "letters B at $b_x,$b_y and A at $a_x,$a_y"
spot "$tile_a" "$tile_b"
press_x=$spot_x press_y=$spot_y
spot "$tile_b" "$tile_c"
b_spot_x=$spot_x b_spot_y=$spot_y
shift_drag "$tile_a" "$tile_b" "$tile_c" "$press_x" "$press_y" "$b_spot_x" "$b_spot_y"
await_step 2

step="drag B to C"
spot "$tile_c" "$tile_d"
shift_drag "$tile_b" "$tile_c" "$tile_d" "$b_spot_x" "$b_spot_y" "$spot_x" "$spot_y"
await_step 3

step="arrow keys"
press Left
await_step 4
press Up
await_step 5
press Right
await_step 6
press Down
await_step 7
shot "track-built"

step="turn to the depot"
turn_towards "$tile_depot" 0 "log_has ^Tutorial.step.8.of.15"
await_step 8
shot "depot-faced"

step="the loop of track"
wait "$legs_pid" || fail "tutorplan found no loop: $(tail -n 3 "$out/legs.txt")"
legs=$(grep '^leg ' "$out/legs.txt" | cut -d' ' -f2-)
[ "$(wc -l <<<"$legs")" = 3 ] || fail "tutorplan did not give three legs: $legs"
# Each leg is laid seen from above its first piece; the first from straight above the depot.
# Prompt 9 comes when the train reaches the smelter, 10 at the warehouse, and 11 when it is
# back at the smelter round the loop.
n=8
while read -r -a leg; do
  step="leg to prompt $((n + 1))"
  say "leg ${leg[*]}"
  turn_towards "${leg[1]}" $((n == 8 ? 60 : 250)) false
  camera_at_rest
  lay_leg "${leg[@]}"
  shot "leg-$n"
  n=$((n + 1))
  await_step_fast "$n"
done <<<"$legs"

# The second train: the depot clicked on the globe shows its panel with NEW TRAIN; the
# train's panel takes the smelter and the warehouse as stops by ADD and a click on each, and
# DEPART sends it off.
step="NEW TRAIN"
turn_towards "$tile_depot" 250 false
camera_at_rest
centre_of "$tile_depot"
say "the depot at $spot_x,$spot_y"
click "$spot_x" "$spot_y"
# Probed at its left margin: its middle falls on the letters, which are pale.
wait_for 20 "the depot panel's NEW TRAIN button" button_at $((new_train_x - 30)) "$(panel_row_y 1)"
shot "depot-panel"
click "$new_train_x" "$(panel_row_y 1)"
await_step 12
wait_for 20 "the train panel of the new train (its ADD button)" \
  button_at $((add_x - 12)) "$(panel_row_y 5)"
shot "new-train"

n=0
for stop in "$smelter_tile smelter" "$warehouse_tile warehouse"; do
  read -r stop_tile stop_name <<<"$stop"
  step="ADD the $stop_name"
  click "$add_x" "$(panel_row_y $((5 + n)))"
  centre_of "$stop_tile"
  say "the $stop_name at $spot_x,$spot_y"
  click "$spot_x" "$spot_y"
  n=$((n + 1))
  await_step $((12 + n))
done
shot "route"

step="DEPART"
click "$depart_x" "$(panel_row_y 8)"
await_step_fast 15
shot "departed"

# The last prompt stands for 4 s and 5 more; then the tutorial ends in the menu with its
# achievement, which the statistics keep when the game quits.
step="the end of the tutorial"
xdotool keydown Tab
wait_for 120 "the menu after prompt 15" menu_shown
xdotool keyup Tab
frames 2
shot "tutorial-ended"
achieved() { grep -q "^achievement a_tutorial " "$userdir/storestats.txt" 2>/dev/null; }

step="quit"
quit_by_close_button
[ -e "$userdir/autosave.dat" ] && fail "quitting the tutorial saved its world"
achieved || fail "the stored statistics lack the achievement a_tutorial"
passed
