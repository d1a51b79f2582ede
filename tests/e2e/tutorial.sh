#!/usr/bin/env bash
# The tutorial played as a player follows its prompts, through X input only: the two drags
# from the letters A to B and B to C, the arrow keys that extend the track left, straight and
# right and back up once, and the globe turned until the depot is faced. Each prompt is waited for in the log ("Tutorial step N of 15"); the
# letters are found on the screen by their colour and the tiles under them with the '/' key.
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

await_step() { # N: waits for the tutorial's prompt N
  step_has() { log_has "^Tutorial step $1 of 15"; }
  wait_for 60 "the tutorial's prompt $1" step_has "$1"
  say "$(grep -m1 "^Tutorial step $1 of 15" "$log")"
}

# The letters on the screen, left to right: "x y" of each, in `marks`.
marks_find() {
  shot "marks"
  marks=$("$here/marks.py" "$out/shots/$(ls "$out/shots" | tail -n 1)" | awk '{print $1, $2}' |
    tr '\n' ' ')
}

# The camera glides in after a start: looks until the letters stand still between two
# screenshots.
marks_at_rest() {
  local last="" looks=0
  marks_find
  while [ "$marks" != "$last" ]; do
    looks=$((looks + 1))
    [ "$looks" -le 30 ] || fail "the letters still moved after 30 looks 3 frames apart"
    last=$marks
    frames 3
    marks_find
  done
}

# The tile under each point looked at, while the camera rests: "x,y" -> tile, and the
# centre of that tile as the '/' key logged it ("x,y" -> "px py pz"). Forgotten when the
# camera moves.
declare -A seen=() seen_p=()
look() { # x y: sets tile
  local key="$1,$2"
  if [ -z "${seen[$key]:-}" ]; then
    tile_at "$1" "$2"
    seen[$key]=$tile
    seen_p[$key]=$(look_centre)
  fi
  tile=${seen[$key]}
}

# The points of the pattern round (X, Y) that lie in tile A and in tile B, nearest first;
# sets the nearest pair of them in a_x a_y, b_x b_y.
nearest_pair() { # A B X Y
  local off dx dy in_a=() in_b=()
  for off in "0 0" "0 15" "-15 15" "15 15" "-15 0" "15 0" "0 30" "-15 30" "15 30" "0 -15" \
    "-30 15" "30 15" "-30 30" "30 30" "-30 0" "30 0" "0 45" "-15 -15" "15 -15"; do
    read -r dx dy <<<"$off"
    look $(($3 + dx)) $(($4 + dy))
    [ "$tile" = "$1" ] && in_a+=("$(($3 + dx)) $(($4 + dy))")
    [ "$tile" = "$2" ] && in_b+=("$(($3 + dx)) $(($4 + dy))")
  done
  [ "${#in_a[@]}" -gt 0 ] || fail "no point of tile $1 found round $3,$4"
  [ "${#in_b[@]}" -gt 0 ] || fail "no point of tile $2 found round $3,$4"
  local best=-1 p q x0 y0 x1 y1 d
  for p in "${in_a[@]}"; do
    for q in "${in_b[@]}"; do
      read -r x0 y0 <<<"$p"
      read -r x1 y1 <<<"$q"
      d=$(((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0)))
      if [ "$best" -lt 0 ] || [ "$d" -lt "$best" ]; then
        best=$d pair_a="$p" pair_b="$q"
      fi
    done
  done
}

# edge_spot A B X Y: a point inside tile A right next to its edge with tile B, found near
# (X, Y); sets spot_x, spot_y. A press or a release there takes that edge: the game picks the
# edge whose neighbour lies nearest, and along the inside of an edge that is the tile across.
edge_spot() {
  nearest_pair "$@"
  bisect_edge "$1" "$2" || fail "no edge between tiles $1 and $2 found near $3,$4"
}

# bisect_edge A B: from the point pair_a in tile A and pair_b in tile B, halves the way
# between them until it lies on their edge; sets spot_x, spot_y inside A.
bisect_edge() {
  local x0 y0 x1 y1 mx my
  read -r x0 y0 <<<"$pair_a"
  read -r x1 y1 <<<"$pair_b"
  while [ $(((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0))) -gt 4 ]; do
    mx=$(((x0 + x1) / 2))
    my=$(((y0 + y1) / 2))
    look "$mx" "$my"
    if [ "$tile" = "$1" ]; then
      x0=$mx y0=$my
    elif [ "$tile" = "$2" ]; then
      x1=$mx y1=$my
    else
      say "tile $tile lies between tiles $1 and $2 at $mx,$my"
      return 1
    fi
  done
  spot_x=$x0
  spot_y=$y0
}

# The centre of the tile the last look named ("p x y z" after "tile N:").
look_centre() { grep '^p ' "$log" | tail -n 1 | cut -d' ' -f2-; }

# Turns the globe with plain drags until the tutorial sees the depot faced: each time looks
# at four points round the middle of the screen, places the depot from them (aim.py, with the
# tile centres of the world's topology file) and drags the globe towards it, at most 300
# pixels at a time.
turn_to_depot() {
  turn_towards "$tile_depot" 0 "log_has ^Tutorial.step.8.of.15"
}

# turn_towards TILE NEAR DONE: drags the globe towards TILE until the command DONE succeeds or
# the tile lies within NEAR pixels of the middle.
turn_towards() {
  local i off dx dy looks vx vy
  for i in $(seq 15); do
    $3 && return 0
    looks=""
    for off in "0 0" "160 0" "0 120" "-160 0"; do
      read -r dx dy <<<"$off"
      tile_at $((960 + dx)) $((540 + dy))
      looks+="$((960 + dx)) $((540 + dy)) $(look_centre)"$'\n'
    done
    read -r vx vy < <("$here/aim.py" "$userdir/sandb.top" "$1" <<<"$looks") ||
      fail "the looks do not place tile $1: $looks"
    [ $((vx * vx + vy * vy)) -lt $(($2 * $2)) ] && return 0
    read -r vx vy < <(awk -v x="$vx" -v y="$vy" 'BEGIN {
      l = sqrt(x * x + y * y); k = l > 300 ? 300 / l : 1; printf "%d %d\n", x * k, y * k }')
    say "tile $1 lies $vx,$vy from the middle (turn $i)"
    xdotool mousemove $((960 + vx)) $((540 + vy)); frames 3
    xdotool mousedown 1; frames 2
    xdotool mousemove $((960 + vx / 2)) $((540 + vy / 2)); frames 2
    xdotool mousemove 960 540; frames 2
    xdotool mouseup 1; frames 4
  done
  $3 || fail "15 turns did not bring tile $1 near the middle"
}

# locate T: a point (loc_x, loc_y) of tile T on the screen. Aims with aim.py from four looks
# round the middle, then from every look that missed as well.
locate() {
  local looks="" off dx dy x y vx vy try
  for off in "0 0" "160 0" "0 120" "-160 0"; do
    read -r dx dy <<<"$off"
    x=$((screen_cx + dx)) y=$((screen_cy + dy))
    look "$x" "$y"
    looks+="$x $y ${seen_p[$x,$y]}"$'\n'
  done
  for try in 1 2 3 4 5 6; do
    read -r vx vy < <("$here/aim.py" "$userdir/sandb.top" "$1" <<<"$looks") ||
      fail "the looks do not place tile $1: $looks"
    x=$((screen_cx + vx)) y=$((screen_cy + vy))
    [ "$x" -ge 0 ] && [ "$x" -lt "$screen_w" ] && [ "$y" -ge 0 ] && [ "$y" -lt "$screen_h" ] ||
      fail "tile $1 lies off the screen at $x,$y"
    look "$x" "$y"
    looks+="$x $y ${seen_p[$x,$y]}"$'\n'
    if [ "$tile" = "$1" ]; then
      loc_x=$x loc_y=$y
      # A hit may lie near the tile's rim: aimed again with it, the look lands nearer the
      # centre.
      read -r vx vy < <("$here/aim.py" "$userdir/sandb.top" "$1" <<<"$looks") || return 0
      x=$((screen_cx + vx)) y=$((screen_cy + vy))
      look "$x" "$y"
      [ "$tile" = "$1" ] && loc_x=$x loc_y=$y
      return 0
    fi
  done
  fail "six looks aimed at tile $1 found other tiles"
}

# The camera has come to rest when two looks in a row at two points find the same tiles.
camera_at_rest() {
  local last="" now looks=0
  while true; do
    looks=$((looks + 1))
    [ "$looks" -le 20 ] || fail "the camera still moved after 20 pairs of looks"
    tile_at "$screen_cx" "$screen_cy"
    now=$tile
    tile_at $((screen_cx + 200)) $((screen_cy + 100))
    now+=" $tile"
    [ "$now" = "$last" ] && break
    last=$now
  done
  seen=() seen_p=()
}

# lay_leg FR MD TO KEY...: the piece on MD from FR to TO by a Shift-drag from the edge FR|MD
# to the edge MD|TO, then the arrow keys that extend it.
# edge_of A B: a point (spot_x, spot_y) inside tile A next to its edge with tile B, from points
# located in both; a way between them past a corner is tried again round its middle.
edge_of() {
  local ax ay bx by
  locate "$1"
  ax=$loc_x ay=$loc_y
  locate "$2"
  bx=$loc_x by=$loc_y
  pair_a="$ax $ay" pair_b="$bx $by"
  bisect_edge "$1" "$2" && return 0
  edge_spot "$1" "$2" $(((ax + bx) / 2)) $(((ay + by) / 2))
}

lay_leg() {
  local fr=$1 md=$2 to=$3 k
  shift 3
  edge_of "$fr" "$md"
  local press_x=$spot_x press_y=$spot_y
  edge_of "$md" "$to"
  drag "$press_x" "$press_y" "$spot_x" "$spot_y"
  for k in "$@"; do press "$k"; done
}

# Waits for the prompt N while Tab, held, runs the game faster.
await_step_fast() { # N
  xdotool keydown Tab
  await_step "$1"
  xdotool keyup Tab
  frames 2
}

drag() { # x0 y0 x1 y1: a Shift-drag
  say "Shift-drag from $1,$2 to $3,$4"
  xdotool mousemove "$1" "$2"; frames 3
  xdotool keydown shift; frames 2
  xdotool mousedown 1; frames 2
  xdotool mousemove $((($1 + $3) / 2)) $((($2 + $4) / 2)); frames 2
  xdotool mousemove "$3" "$4"; frames 3
  xdotool mouseup 1; frames 2
  xdotool keyup shift; frames 2
}

# --- the tutorial from the menu --------------------------------------------------------------
launch
start_from_menu "tutorial" "$menu_y_tutorial"
[ "$(started_line | sed -E "s/.*Started game '([^']*)'.*/\1/")" = Sandbox ] ||
  fail "the tutorial started '$(started_line)'"
await_step 1

step_reached() { # N: whether prompt N shows within about twenty frames
  local i
  for i in 1 2 3 4 5 6 7 8 9 10; do
    log_has "^Tutorial step $1 of 15" && return 0
    frames 2
  done
  log_has "^Tutorial step $1 of 15"
}

# A drag made on a loaded machine may lay nothing (the camera still settling, or a frame
# that missed the Shift): it is aimed and made again, at most three times.
step="drag A to B"
for try in 1 2 3; do
  marks_at_rest
  read -r b_x b_y a_x a_y rest <<<"$marks"
  [ -n "$a_y" ] && [ -z "${rest:-}" ] || fail "not two letters on the screen: $marks"
  say "letters B at $b_x,$b_y and A at $a_x,$a_y"
  edge_spot "$tile_a" "$tile_b" "$a_x" "$a_y"
  press_x=$spot_x press_y=$spot_y
  edge_spot "$tile_b" "$tile_c" "$b_x" "$b_y"
  drag "$press_x" "$press_y" "$spot_x" "$spot_y"
  b_spot_x=$spot_x b_spot_y=$spot_y
  step_reached 2 && break
  [ "$try" = 3 ] && fail "three drags from A to B laid no track"
  say "the drag from A to B laid no track; once more"
done
await_step 2

step="drag B to C"
marks_find
read -r x1 y1 x2 y2 rest <<<"$marks"
[ -n "$y2" ] && [ -z "${rest:-}" ] || fail "not two letters on the screen: $marks"
# B has stayed where it was; C is the other letter.
if [ $(((x1 - b_x) * (x1 - b_x) + (y1 - b_y) * (y1 - b_y))) -lt 100 ]; then
  c_x=$x2 c_y=$y2
else
  c_x=$x1 c_y=$y1
fi
say "letter C at $c_x,$c_y"
edge_spot "$tile_c" "$tile_d" "$c_x" "$c_y"
drag "$b_spot_x" "$b_spot_y" "$spot_x" "$spot_y"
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
turn_to_depot
await_step 8
shot "depot-faced"

step="the loop of track"
legs=$("$tutorplan" | grep '^leg ' | cut -d' ' -f2-) || fail "tutorplan found no loop"
[ "$(wc -l <<<"$legs")" = 3 ] || fail "tutorplan did not give three legs: $legs"
# The loop is laid round the depot, seen from straight above.
turn_towards "$tile_depot" 60 false
camera_at_rest
n=8
while read -r -a leg; do
  step="leg to prompt $((n + 1))"
  say "leg ${leg[*]}"
  lay_leg "${leg[@]}"
  shot "leg-$n"
  n=$((n + 1))
  await_step_fast "$n"
done < <(head -n 1 <<<"$legs")

step="quit"
quit_by_close_button
[ -e "$userdir/autosave.dat" ] && fail "quitting the tutorial saved its world"
passed
