# Aiming at the globe by the game's own projection: the '/' key names the tile and the edge
# under the mouse and logs how the globe's tile coordinates reach the window ("clip W H
# m0..m15", column-major), which puts the tiles of the table "$out/tiles.txt" (`tile T X Y Z
# NX NY NZ`: centre on the tile's top and normal, in radii) on the screen. Every aimed point
# is looked at once more before it is used. Sourced after lib.sh; the script writes the table.

# Aimed points lie at least this far below the top of the screen: a script whose panels cover
# the top of the globe raises it.
aim_top=${aim_top:-0}

# The tile under the pointer at X Y, as the '/' key logs it ("tile N:").
tile_at() { # x y; sets tile and edge_to (the neighbour across the edge a press there takes)
  local before lines
  before=$(grep -c "^clip " "$log" || true)
  xdotool mousemove "$1" "$2"
  # The picking reads the depth that the drawing read back under the mouse two frames
  # before; a look after fewer frames sees the depth of where the mouse was.
  frames 3
  xdotool key slash
  # The look's lines end with its projection line.
  clip_logged() { [ "$(grep -c "^clip " "$log" || true)" -gt "$before" ]; }
  # A frame or two of a loaded machine can take seconds each.
  wait_for 30 "the log to name the tile under the mouse at $1,$2 ('/' key)" clip_logged
  lines=$(awk '/^tile [0-9]+:/ { said = "" } /^(tile [0-9]+:|edge )/ { said = said $0 "\n" }
    END { printf "%s", said }' "$log")
  tile=$(grep "^tile" <<<"$lines" | tail -n 1 | sed -E 's/tile ([0-9]+):.*/\1/')
  edge_to=$(grep "^edge" <<<"$lines" | tail -n 1 | awk '{print $5}')
}

# look X Y: the '/' key with the mouse at X Y; sets tile (the tile under it), edge_to (the
# neighbour across the edge a press there takes) and clip (the projection line).
clip=""
clip_run=""  # the run of the game whose look gave clip
look() {
  tile_at "$1" "$2"
  clip=$(grep "^clip " "$log" | tail -n 1)
  clip_run=$run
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
# projection. False when the spot lies behind the camera, off the screen or above aim_top.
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
  [ "$sx" -ge 0 ] && [ "$sx" -lt "$screen_w" ] && [ "$sy" -ge "$aim_top" ] &&
    [ "$sy" -lt "$screen_h" ]
}

# on_screen T: whether tile T's centre lies on the screen below aim_top, by the last look's
# projection; sets sx, sy.
on_screen() { screen_of "$1" "$1" 0 0 0; }

# spot A B: a point (spot_x, spot_y) inside tile A where a press takes its edge with tile B,
# aimed by the projection and looked at. Nearer A's centre when a building or a higher tile
# hides the spot, then a little to either side.
spot() {
  local f off
  [ -n "$clip" ] || look "$screen_cx" "$screen_cy"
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
  [ -n "$clip" ] || look "$screen_cx" "$screen_cy"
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
# screen on the same pixel: it glides to a stop ever more slowly, never quite still. The look
# before, in this run of the game, is the first of the two: a camera that came to rest then
# and has not moved since takes one look. The last look's projection is then the camera's.
camera_at_rest() {
  local last="" now centre looks=0 before=""
  [ "$clip_run" != "$run" ] || before=$clip
  while true; do
    looks=$((looks + 1))
    [ "$looks" -le 30 ] || fail "the camera still moved after 30 looks"
    look "$screen_cx" "$screen_cy"
    centre=$(look_centre)
    now=$(project "$clip" $centre) || now="behind"
    if [ -n "$before" ]; then
      last=$(project "$before" $centre) || last="behind"
      before=""
    fi
    [ "$now" = "$last" ] && break
    last=$now
  done
}

# The centre of the tile the last look named ("p x y z" after "tile N:").
look_centre() { grep '^p ' "$log" | tail -n 1 | cut -d' ' -f2-; }

# Whether the last look named a tile of the planet: its centre is the planet table's (a look
# at the moon names a tile of the moon, by the moon's numbers and projection).
look_on_planet() {
  awk -v t="$tile" -v p="$(look_centre)" '$2 == t {
      split(p, q, " ")
      d = ($3 - q[1]) ^ 2 + ($4 - q[2]) ^ 2 + ($5 - q[3]) ^ 2
      found = d < 1e-8 }
    END { exit !found }' "$out/tiles.txt"
}

# drag_to_middle VX VY: drags the globe from VX, VY pixels off the middle of the screen to the
# middle, by a halfway point, a frame or two between the steps as a hand moves.
drag_to_middle() {
  xdotool mousemove $((screen_cx + $1)) $((screen_cy + $2)); frames 3
  xdotool mousedown 1; frames 2
  xdotool mousemove $((screen_cx + $1 / 2)) $((screen_cy + $2 / 2)); frames 2
  xdotool mousemove "$screen_cx" "$screen_cy"; frames 2
  xdotool mouseup 1; frames 4
}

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
    drag_to_middle "$vx" "$vy"
  done
  $3 || fail "15 turns did not bring tile $1 near the middle"
}

# shift_drag FR MD TO X0 Y0 X1 Y1: a Shift-drag from X0,Y0 to X1,Y1 that must lay the piece
# on MD from FR to TO: the game names the piece a drag lays or says why it laid none, and
# anything else fails the run with the game's line.
shift_drag() {
  local laid said
  laid=$(grep -c "^The track drag\|^No track" "$log" || true)
  say "Shift-drag for the piece $1 $2 $3 from $4,$5 to $6,$7"
  xdotool mousemove "$4" "$5"; frames 3
  xdotool keydown shift; frames 2
  xdotool mousedown 1; frames 2
  xdotool mousemove $((($4 + $6) / 2)) $((($5 + $7) / 2)); frames 2
  xdotool mousemove "$6" "$7"; frames 3
  shot "drag-release"
  xdotool mouseup 1; frames 2
  xdotool keyup shift; frames 2
  drag_said() {
    [ "$(grep -c "^The track drag\|^No track" "$log" || true)" -gt "$laid" ]
  }
  wait_for 10 "the log to say what the Shift-drag for the piece $1 $2 $3 laid" drag_said
  said=$(grep "^The track drag\|^No track" "$log" | tail -n 1)
  [ "$said" = "The track drag lays the piece from tile $1 over $2 to $3." ] ||
    fail "the Shift-drag for the piece $1 $2 $3 did not lay it: $said"
}

# lay_piece FR MD TO: the piece on MD from FR to TO by a Shift-drag inside MD from its edge
# with FR to its edge with TO. Both points lie inside the middle tile: FR may be a station's
# or a depot's tile, whose building would take the press.
lay_piece() {
  spot "$2" "$1"
  local press_x=$spot_x press_y=$spot_y
  spot "$2" "$3"
  shift_drag "$1" "$2" "$3" "$press_x" "$press_y" "$spot_x" "$spot_y"
}
