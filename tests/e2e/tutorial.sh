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

# look X Y: the '/' key with the mouse at X Y; sets tile (the tile under it), edge_to (the
# neighbour across the edge a press there takes) and clip (the projection line).
look() {
  tile_at "$1" "$2"
  clip=$(grep "^clip " "$log" | tail -n 1)
}

# project CLIP X Y Z: the screen point "x y" of a point of the globe (in radii) by a look's
# projection line; false when it lies behind the camera.
project() {
  awk -v clip="$1" -v qx="$2" -v qy="$3" -v qz="$4" 'BEGIN {
    split(clip, m, " ")  # m[2], m[3]: the window; m[4 + k]: element k, column-major
    w = m[7] * qx + m[11] * qy + m[15] * qz + m[19]
    if (w <= 0) exit 1
    x = (m[4] * qx + m[8] * qy + m[12] * qz + m[16]) / w
    y = (m[5] * qx + m[9] * qy + m[13] * qz + m[17]) / w
    print int((x + 1) * 0.5 * m[2] + 0.5), m[3] - 1 - int((y + 1) * 0.5 * m[3] + 0.5)
  }'
}

# screen_of A B F DX DY: the screen point (sx, sy) of the spot F of the way from tile A's
# centre to its neighbour B's, on A's top, moved DX and DY pixels; by the last look's
# projection. False when the spot lies behind the camera or off the screen.
screen_of() {
  local q answer
  # The way to B across A's plane: the neighbours' heights do not count.
  q=$(awk -v a="$1" -v b="$2" -v f="$3" '
    $2 == a { ax = $3; ay = $4; az = $5; nx = $6; ny = $7; nz = $8 }
    $2 == b { bx = $3; by = $4; bz = $5 }
    END {
      ux = bx - ax; uy = by - ay; uz = bz - az
      d = ux * nx + uy * ny + uz * nz
      print ax + f * (ux - d * nx), ay + f * (uy - d * ny), az + f * (uz - d * nz)
    }' "$out/tiles.txt")
  answer=$(project "$clip" $q) || return 1
  read -r sx sy <<<"$answer"
  sx=$((sx + $4)) sy=$((sy + $5))
  [ "$sx" -ge 0 ] && [ "$sx" -lt "$screen_w" ] && [ "$sy" -ge 0 ] && [ "$sy" -lt "$screen_h" ]
}

# spot A B: a point (spot_x, spot_y) inside tile A where a press takes its edge with tile B,
# aimed by the projection and looked at. Nearer A's centre when a building or a higher tile
# hides the spot, then a little to either side.
spot() {
  local f off
  [ -n "${clip:-}" ] || look "$screen_cx" "$screen_cy"
  for f in 0.4 0.28 0.16; do
    for off in "0 0" "6 0" "-6 0" "0 6" "0 -6"; do
      screen_of "$1" "$2" "$f" $off || continue
      look "$sx" "$sy"
      if [ "$tile" = "$1" ] && [ "$edge_to" = "$2" ]; then
        spot_x=$sx spot_y=$sy
        return 0
      fi
    done
  done
  fail "no point of tile $1 takes its edge with tile $2 (the last look: tile $tile, edge to $edge_to)"
}

# centre_of T: a point (spot_x, spot_y) over tile T (a building on it counts), its centre or a
# third of the way towards a neighbour.
centre_of() {
  local n
  [ -n "${clip:-}" ] || look "$screen_cx" "$screen_cy"
  for n in "$1" $(neighbours_of "$1"); do
    screen_of "$1" "$n" "$([ "$n" = "$1" ] && echo 0 || echo 0.33)" 0 0 || continue
    look "$sx" "$sy"
    if [ "$tile" = "$1" ]; then
      spot_x=$sx spot_y=$sy
      return 0
    fi
  done
  fail "no point over tile $1 found (the last look: tile $tile)"
}

# The neighbours of tile T: the six tiles whose centres lie nearest to its own.
neighbours_of() { # T
  awk -v t="$1" '
    { x[$2] = $3; y[$2] = $4; z[$2] = $5 }
    END {
      for (i in x) if (i != t) {
        d = (x[i] - x[t]) ^ 2 + (y[i] - y[t]) ^ 2 + (z[i] - z[t]) ^ 2
        print d, i
      }
    }' "$out/tiles.txt" | sort -g | head -n 6 | awk '{print $2}'
}

# The camera has come to rest when two looks in a row put the tile under the middle of the
# screen on the same pixel: it glides to a stop ever more slowly, never quite still.
clip=""
camera_at_rest() {
  local last="" now looks=0
  while true; do
    looks=$((looks + 1))
    [ "$looks" -le 30 ] || fail "the camera still moved after 30 looks"
    look "$screen_cx" "$screen_cy"
    now=$(project "$clip" $(look_centre)) || now="behind"
    [ "$now" = "$last" ] && break
    last=$now
  done
}

# The centre of the tile the last look named ("p x y z" after "tile N:").
look_centre() { grep '^p ' "$log" | tail -n 1 | cut -d' ' -f2-; }

# turn_towards TILE NEAR DONE: drags the globe towards TILE until the command DONE succeeds or
# the tile lies on the near side within NEAR pixels of the middle. Each time one look gives
# the projection, which puts the tile on the screen: a tile on the far side too lies the way
# the globe must turn, nearer the middle the farther round it is. A drag moves it at most 300
# pixels.
turn_towards() {
  local i vx vy front
  for i in $(seq 15); do
    $3 && return 0
    look "$screen_cx" "$screen_cy"
    read -r vx vy front < <(awk -v t="$1" -v clip="$clip" '$2 == t {
      split(clip, m, " ")
      w = m[7] * $3 + m[11] * $4 + m[15] * $5 + m[19]
      x = (m[4] * $3 + m[8] * $4 + m[12] * $5 + m[16]) / w
      y = (m[5] * $3 + m[9] * $4 + m[13] * $5 + m[17]) / w
      # Nearer the camera than the globe`s centre: on the near side.
      printf "%d %d %d\n", x * 0.5 * m[2], -y * 0.5 * m[3], w < m[19] }' "$out/tiles.txt")
    [ "$front" = 1 ] && [ $((vx * vx + vy * vy)) -lt $(($2 * $2)) ] && return 0
    read -r vx vy < <(awk -v x="$vx" -v y="$vy" 'BEGIN {
      l = sqrt(x * x + y * y); k = l > 300 ? 300 / l : 1; printf "%d %d\n", x * k, y * k }')
    say "tile $1 lies $vx,$vy from the middle (turn $i)"
    xdotool mousemove $((screen_cx + vx)) $((screen_cy + vy)); frames 3
    xdotool mousedown 1; frames 2
    xdotool mousemove $((screen_cx + vx / 2)) $((screen_cy + vy / 2)); frames 2
    xdotool mousemove "$screen_cx" "$screen_cy"; frames 2
    xdotool mouseup 1; frames 4
  done
  $3 || fail "15 turns did not bring tile $1 near the middle"
}

# drag FR MD TO: a Shift-drag from inside tile MD at its edge with FR to inside MD at its edge
# with TO, and the log must name the piece (FR, MD, TO) as laid. The first piece of the
# tutorial starts on tile FR instead (drag_from_outside).
drag() { # FR MD TO x0 y0 x1 y1
  local laid
  laid=$(grep -c "^The track drag lays" "$log" || true)
  say "Shift-drag for the piece $1 $2 $3 from $4,$5 to $6,$7"
  xdotool mousemove "$4" "$5"; frames 3
  xdotool keydown shift; frames 2
  xdotool mousedown 1; frames 2
  xdotool mousemove $((($4 + $6) / 2)) $((($5 + $7) / 2)); frames 2
  xdotool mousemove "$6" "$7"; frames 3
  xdotool mouseup 1; frames 2
  xdotool keyup shift; frames 2
  drag_said() {
    [ "$(grep -c "^The track drag\|^No track" "$log" || true)" -gt "$laid" ]
  }
  wait_for 10 "the log to say what the Shift-drag for the piece $1 $2 $3 laid" drag_said
  local said
  said=$(grep "^The track drag\|^No track" "$log" | tail -n 1)
  [ "$said" = "The track drag lays the piece from tile $1 over $2 to $3." ] ||
    fail "the Shift-drag for the piece $1 $2 $3 did not lay it: $said"
}

# lay_leg FR MD TO KEY...: the piece on MD from FR to TO by a Shift-drag inside MD from its
# edge with FR to its edge with TO, then the arrow keys that extend it. Both points lie inside
# the middle tile: a leg may start on a station's tile, whose building would take the press.
lay_leg() {
  local fr=$1 md=$2 to=$3 k
  shift 3
  spot "$md" "$fr"
  local press_x=$spot_x press_y=$spot_y
  spot "$md" "$to"
  drag "$fr" "$md" "$to" "$press_x" "$press_y" "$spot_x" "$spot_y"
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
drag "$tile_a" "$tile_b" "$tile_c" "$press_x" "$press_y" "$b_spot_x" "$b_spot_y"
await_step 2

step="drag B to C"
spot "$tile_c" "$tile_d"
drag "$tile_b" "$tile_c" "$tile_d" "$b_spot_x" "$b_spot_y" "$spot_x" "$spot_y"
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
menu_shown() {
  local r g b
  read -r r g b < <("$xprobe" pixel "$game_window" 20 1000) || return 1
  [ "$r $g $b" = "39 39 89" ]
}
xdotool keydown Tab
for round in $(seq 40); do
  menu_shown && break
  frames 5
done
xdotool keyup Tab
frames 2
shot "tutorial-ended"
menu_shown || fail "the menu did not come 200 frames after prompt 15"
achieved() { grep -q "^achievement a_tutorial " "$userdir/storestats.txt" 2>/dev/null; }

step="quit"
quit_by_close_button
[ -e "$userdir/autosave.dat" ] && fail "quitting the tutorial saved its world"
achieved || fail "the stored statistics lack the achievement a_tutorial"
passed
