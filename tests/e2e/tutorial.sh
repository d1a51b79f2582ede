#!/usr/bin/env bash
# The tutorial played as a player follows its prompts, through X input only: the two drags
# from the letters A to B and B to C, the arrow keys that extend the track left, straight and
# right and back up once, and the globe turned until the depot is faced. Each prompt is waited for in the log ("Tutorial step N of 15"); the
# letters are found on the screen by their colour and the tiles under them with the '/' key.
# Leaving through the close button must not save the tutorial's world.
#
#   tutorial.sh GAME XPROBE OUTDIR
set -euo pipefail
here=$(dirname "$(realpath "$0")")
source "$here/lib.sh" "$@"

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
  local last="" deadline=$(($(date +%s) + 60))
  marks_find
  while [ "$marks" != "$last" ]; do
    [ "$(date +%s)" -lt "$deadline" ] || fail "waited 60 s for the letters to stand still"
    last=$marks
    frames 3
    marks_find
  done
}

# The tile under each point looked at, while the camera rests: "x,y" -> tile.
declare -A seen=()
look() { # x y: sets tile
  local key="$1,$2"
  if [ -z "${seen[$key]:-}" ]; then
    tile_at "$1" "$2"
    seen[$key]=$tile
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
      fail "tile $tile lies between tiles $1 and $2 at $mx,$my"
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
  local i off dx dy looks vx vy
  for i in $(seq 15); do
    log_has "^Tutorial step 8 of 15" && return 0
    looks=""
    for off in "0 0" "160 0" "0 120" "-160 0"; do
      read -r dx dy <<<"$off"
      tile_at $((960 + dx)) $((540 + dy))
      looks+="$((960 + dx)) $((540 + dy)) $(look_centre)"$'\n'
    done
    read -r vx vy < <("$here/aim.py" "$userdir/sandb.top" "$tile_depot" <<<"$looks") ||
      fail "the looks do not place the depot: $looks"
    read -r vx vy < <(awk -v x="$vx" -v y="$vy" 'BEGIN {
      l = sqrt(x * x + y * y); k = l > 300 ? 300 / l : 1; printf "%d %d\n", x * k, y * k }')
    say "the depot lies $vx,$vy from the middle (turn $i)"
    xdotool mousemove $((960 + vx)) $((540 + vy)); frames 3
    xdotool mousedown 1; frames 2
    xdotool mousemove $((960 + vx / 2)) $((540 + vy / 2)); frames 2
    xdotool mousemove 960 540; frames 2
    xdotool mouseup 1; frames 4
  done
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

step="drag A to B"
marks_at_rest
read -r b_x b_y a_x a_y rest <<<"$marks"
[ -n "$a_y" ] && [ -z "${rest:-}" ] || fail "not two letters on the screen: $marks"
say "letters B at $b_x,$b_y and A at $a_x,$a_y"
edge_spot "$tile_a" "$tile_b" "$a_x" "$a_y"
press_x=$spot_x press_y=$spot_y
edge_spot "$tile_b" "$tile_c" "$b_x" "$b_y"
drag "$press_x" "$press_y" "$spot_x" "$spot_y"
b_spot_x=$spot_x b_spot_y=$spot_y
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

step="quit"
quit_by_close_button
[ -e "$userdir/autosave.dat" ] && fail "quitting the tutorial saved its world"
step="done"
say "passed"
