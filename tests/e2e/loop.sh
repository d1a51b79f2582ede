# The play-through's train line: finding tiles on the screen, laying the planned loop of track
# with a Shift-drag and the arrow keys. Sourced after lib.sh; needs $e2eplan and the plan_*
# values of `e2eplan loop` (plan.txt).
source "$(dirname "${BASH_SOURCE[0]}")/aim.sh"

# Arrow keys sent between two frames when track is laid (lay_track).
keys_per_frame=${keys_per_frame:-1}

# Samples of the screen: "x y tile" for every point at which the '/' key named the tile.
samples=()
probe() { # x y
  tile_at "$1" "$2"
  samples+=("$1" "$2" "$tile")
  echo "$1 $2 $tile" >>"$out/samples.txt"
}

# aim A B F: the screen point (aim_x, aim_y) of the spot F of the way from tile A's centre to
# tile B's, as the samples so far place it.
aim() {
  local answer
  answer=$("$e2eplan" aim "$userdir" "$1" "$2" "$3" "${samples[@]}" 2>/dev/null) ||
    fail "the samples of the screen do not place tile $1"
  read -r aim_x aim_y <<<"$answer"
}

# Looks at three points round the middle of the screen until two looks in a row find the same
# tiles: the camera glides after a start or a jump, and Tab, held meanwhile, runs the game and
# its camera faster. The last look's samples place tiles roughly.
survey() {
  step="camera at rest $run"
  local last="" now p looks=0
  xdotool keydown Tab
  # A turn to a chosen place moves more and more slowly towards its end, too little to change
  # a tile under the mouse from one look to the next; it ends after a frame per 1/24 radian.
  local turn=${1:-0}
  "$xprobe" frames "$game_window" "$turn" $((30 + 5 * turn)) >/dev/null ||
    fail "waited $((30 + 5 * turn)) s for $turn frames"
  while true; do
    looks=$((looks + 1))
    [ "$looks" -le 20 ] || fail "the camera still moved after 20 rounds of three looks"
    samples=()
    now=""
    for p in "0 0" "150 0" "0 100"; do
      read -r dx dy <<<"$p"
      probe $((screen_cx + dx)) $((screen_cy + dy))
      now="$now $tile"
    done
    [ "$now" = "$last" ] && break
    last=$now
  done
  xdotool keyup Tab
  frames 2
}

# spot_try A B F LOOKS: points the mouse at the spot F of the way from tile A to tile B and
# checks that the mouse is over tile A; false after LOOKS looks that found other tiles. A look
# that finds tile X instead steps from there by the way from X to A as the samples place them:
# near the mouse their differences are truer than where they put a tile.
spot_try() {
  local try x y ax ay
  aim "$1" "$2" "$3"
  x=$aim_x y=$aim_y
  for ((try = 1; try <= $4; try++)); do
    # Stay on the globe below the panels: over the sky the '/' key names no tile.
    x=$((x < 20 ? 20 : x > screen_w - 20 ? screen_w - 20 : x))
    y=$((y < 240 ? 240 : y > screen_h - 20 ? screen_h - 20 : y))
    probe "$x" "$y"
    if [ "$tile" = "$1" ]; then
      aim_x=$x aim_y=$y
      return 0
    fi
    aim "$1" "$2" "$3"
    ax=$aim_x ay=$aim_y
    aim "$tile" "$tile" 0
    x=$((x + ax - aim_x)) y=$((y + ay - aim_y))
  done
  return 1
}

# find_in_tile A: the mouse anywhere over tile A. Its centre may hide behind a tall building on
# a neighbour, seen at a slant; then a spot a third of the way towards each neighbour in turn.
find_in_tile() {
  local n
  spot_try "$1" "$1" 0 5 && return 0
  for f in 0.33 0.5; do
    for n in $("$e2eplan" where "$userdir" "$1" | sed 's/.*neighbours//'); do
      spot_try "$1" "$n" "$f" 3 && return 0
    done
  done
  fail "the mouse found no spot of tile $1 at its centre or towards its neighbours"
}

# edge_bisect A B: a point (spot_x, spot_y) inside tile A right next to the middle part of its
# edge with tile B. A press there takes that edge: the game picks the edge whose neighbour lies
# nearest, and every point along the inside of an edge, away from its corners, lies nearest to
# the neighbour across it. Bisects between a point in A and one in B, both first aimed at the
# tiles' centres, until they are two pixels apart; then looks a fifth of a tile to either side
# along the edge, and moves away from a corner found there. A line that passes a third tile
# runs near a corner too; the search starts again from points nearer the edge.
edge_bisect() {
  local round ax ay bx by mx my ux uy side moves clear
  for round in 0 1 2; do
    spot_try "$1" "$2" "0.$((round * 15))" 8 || return 1
    ax=$aim_x ay=$aim_y
    spot_try "$2" "$1" "0.$((round * 15))" 8 || return 1
    bx=$aim_x by=$aim_y
    # A fifth of the way between the two points, turned to run along the edge.
    read -r ux uy < <(awk -v x=$((bx - ax)) -v y=$((by - ay)) \
      'BEGIN {printf "%d %d\n", -y / 5, x / 5}')
    moves=0
    while true; do
      while [ $(((ax - bx) * (ax - bx) + (ay - by) * (ay - by))) -gt 4 ]; do
        mx=$(((ax + bx) / 2)) my=$(((ay + by) / 2))
        probe "$mx" "$my"
        if [ "$tile" = "$1" ]; then ax=$mx ay=$my
        elif [ "$tile" = "$2" ]; then bx=$mx by=$my
        else continue 3  # a third tile: near a corner
        fi
      done
      clear=1
      for side in 1 -1; do
        probe $((ax + side * ux)) $((ay + side * uy))
        # Tile B there means only that the edge runs aslant of the look; a third tile is a
        # corner within a fifth of a tile on this side: move half that way off it.
        [ "$tile" = "$1" ] || [ "$tile" = "$2" ] && continue
        clear=0
        ax=$((ax - side * ux / 2)) ay=$((ay - side * uy / 2))
        bx=$((bx - side * ux / 2)) by=$((by - side * uy / 2))
        break
      done
      if [ "$clear" = 1 ] || [ "$moves" = 2 ]; then
        spot_x=$ax spot_y=$ay
        return 0
      fi
      moves=$((moves + 1))
      # The moved pair must still lie on either side of the edge.
      probe "$ax" "$ay"
      [ "$tile" = "$1" ] || continue 2
      probe "$bx" "$by"
      [ "$tile" = "$2" ] || continue 2
    done
  done
  return 1
}

# edge_spot A B [aimed]: as edge_bisect; where a building hides the edge, the bisection meets
# its outline instead, and then a point of A towards B where the samples place it serves,
# taken when the '/' key says a press there takes that edge. With `aimed`, that point first.
edge_spot() { # A B [aimed first]
  local f
  [ -z "${3:-}" ] && edge_bisect "$1" "$2" && return 0
  for f in 0.4 0.3 0.2; do
    if spot_try "$1" "$2" "$f" 4 && [ "$edge_to" = "$2" ]; then
      spot_x=$aim_x spot_y=$aim_y
      return 0
    fi
  done
  [ -n "${3:-}" ] && edge_bisect "$1" "$2" && return 0
  fail "found no edge between tiles $1 and $2 (the last look found tile $tile, edge to ${edge_to:-none})"
}

# A statistic of the store as the game last stored it (storestats.txt).
stat_value() { # name
  awk -v n="$1" '$1 == "stat" && $2 == n {print $3}' "$userdir/storestats.txt" 2>/dev/null
}

log_count() { grep -c -- "$1" "$log" 2>/dev/null || true; }

# Escape to the menu, which stores the statistics.
to_menu() {
  local stored
  stored=$(log_count "stats successfully stored")
  press Escape
  stats_stored() { [ "$(log_count "stats successfully stored")" -gt "$stored" ]; }
  wait_for 20 "the statistics to be stored after Escape" stats_stored
}

# RESUME on the menu goes on with the game in memory.
resume_in_memory() {
  local resumed
  resumed=$(log_count "Continue using that one")
  xdotool mousemove "$screen_cx" "$menu_y_resume"
  frames 2
  press Return
  resumed_again() { [ "$(log_count "Continue using that one")" -gt "$resumed" ]; }
  wait_for 20 "RESUME to go on with the game in memory" resumed_again
  frames 2
}

stats_break() {
  to_menu
  resume_in_memory
}

# The station the game has chosen: none after a start; S and Shift+S step from it.
selected_station=-1

# Turns the camera to station NR with S (or Shift+S, whichever is fewer presses from the
# station chosen now) and looks at the screen anew; then the station must lie near the middle.
# The game reads Shift as it stands when it handles a key, a frame after the key came: Shift
# is held down from a frame before the first S to a frame after the last, never pressed with
# each S.
focus_station() { # tile name nr
  local i forward back presses
  forward=$((($3 - selected_station + plan_stations) % plan_stations))
  back=$(((selected_station + plan_stations - $3) % plan_stations))
  [ "$selected_station" -lt 0 ] && forward=$(($3 + 1)) back=$((plan_stations - $3))
  step="S to $2 $run"
  if [ "$back" -lt "$forward" ]; then
    say "$back times Shift+S from station $selected_station to station $3"
    xdotool keydown shift
    frames 2
    for ((i = 0; i < back; i++)); do xdotool key s; frames 2; done
    xdotool keyup shift
    frames 2
  else
    say "$forward times S from station $selected_station to station $3"
    for ((i = 0; i < forward; i++)); do xdotool key s; frames 2; done
  fi
  selected_station=$3
  survey 30
  aim "$1" "$1" 0
  local off=$(((aim_x - screen_cx) * (aim_x - screen_cx) + (aim_y - screen_cy) * (aim_y - screen_cy)))
  [ "$off" -lt $((250 * 250)) ] ||
    fail "the camera turned elsewhere: $2 (tile $1) lies at $aim_x,$aim_y, not in the middle"
}

# Clicks the station on tile T on the globe, where the samples place it; a station off the
# screen is brought into view first.
click_station() { # tile name nr
  aim "$1" "$1" 0
  if [ "$aim_x" -lt 20 ] || [ "$aim_x" -gt $((screen_w - 20)) ] || [ "$aim_y" -lt 240 ] ||
    [ "$aim_y" -gt $((screen_h - 20)) ]; then
    [ "$selected_station" = "$3" ] || focus_station "$1" "$2" "$3"
  fi
  find_in_tile "$1"
  say "$2 at $aim_x,$aim_y"
  click "$aim_x" "$aim_y"
}

# ADD on the train panel, then the station on the globe: the stop's row (with its X button)
# shows it. A click the GUI missed is tried once more.
add_stop() { # index tile name nr
  step="ADD stop $(($1 + 1)), $3 $run"
  local try
  for try in 1 2; do
    click "$add_x" "$(panel_row_y $((5 + $1)))"
    click_station "$2" "$3" "$4"
    for _ in 1 2 3 4 5; do
      button_at "$stop_x" "$(panel_row_y $((5 + $1)))" && return 0
      frames 1
    done
    # The choice may still wait: ADD again cancels it before the next try. Without it, the
    # click chose the station instead.
    [ "$try" = 1 ] && click "$add_x" "$(panel_row_y $((6 + $1)))"
    selected_station=$4
  done
  fail "the route shows no stop $(($1 + 1)) after ADD and a click on $3"
}

# Buys a train at the selected depot, gives it the planned stations of the roles named (plan_
# ROLE, plan_ROLE_name, plan_ROLE_tile) as its stops in that order and sends it off.
start_train() { # role...
  step="NEW TRAIN $run"
  say "NEW TRAIN at $new_train_x,$(panel_row_y 1)"
  click "$new_train_x" "$(panel_row_y 1)"
  wait_for 10 "the train panel of the new train (its ADD button)" \
    button_at $((add_x - 12)) "$(panel_row_y 5)"
  shot "new-train"
  local i=0 role tile name nr
  for role in "$@"; do
    tile=plan_${role}_tile name=plan_${role}_name nr=plan_${role}
    # A script may ready the view for a stop (before_stop ROLE).
    ! declare -F before_stop >/dev/null || before_stop "$role"
    add_stop "$i" "${!tile}" "${!name}" "${!nr}"
    i=$((i + 1))
  done
  shot "route"
  step="DEPART $run"
  # Below the stops come the ADD row and the DEPART row.
  local try depart_y
  depart_y=$(panel_row_y $((6 + $#)))
  for try in 1 2 3; do
    click "$depart_x" "$depart_y"
    # A button under the mouse is drawn darker: look with the mouse away from it.
    xdotool mousemove 400 150
    frames 2
    no_button_at $((depart_x - 30)) "$depart_y" && return 0
    say "DEPART did not take"
  done
  fail "the train panel still offers DEPART after $try clicks"
}

# Holds Tab until the train has delivered: the statistics that Escape stores count it.
await_delivery() {
  step="deliver $run"
  local before after round frames_needed
  before=$(stat_value s_deliveries)
  # Tab runs six times the steps of a frame, at most 72 of 1/240 s: 0.3 s of the game.
  frames_needed=$(((plan_drive_seconds * 10 + 2) / 3))
  for round in 1 2 3; do
    say "Tab held for $frames_needed frames"
    xdotool keydown Tab
    "$xprobe" frames "$game_window" "$frames_needed" $((60 + 5 * frames_needed)) >/dev/null ||
      { watch_game; fail "waited $((60 + 5 * frames_needed)) s for $frames_needed frames"; }
    xdotool keyup Tab
    frames 2
    shot "train-$round"
    to_menu
    after=$(stat_value s_deliveries)
    [ "${after:-0}" -gt "${before:-0}" ] && break
    [ "$round" = 3 ] && fail "no delivery after $((plan_drive_seconds * 2)) s of the game"
    resume_in_memory
    frames_needed=$((frames_needed / 2))
  done
  say "deliveries: ${before:-0} before the train, $after after"
}

# The first piece of a run of track, (A, B, C) on tile B: a Shift-drag from inside tile A at
# its edge with B to inside tile C at its edge with B. The game names the piece a drag lays or
# says why it laid none; the statistics must count one more piece of track afterwards, or the
# run fails with the drag and what the game said.
drag_piece() { # "A B C", turn frames [last]
  local t0 t1 t2 before said
  before=$(stat_value s_tracks)
  survey "$2"
  read -r t0 t1 t2 <<<"$1"
  step="aim the Shift-drag $run"
  edge_spot "$t0" "$t1" "${3:-}"
  local px=$spot_x py=$spot_y
  edge_spot "$t2" "$t1" "${3:-}"
  local rx=$spot_x ry=$spot_y
  step="Shift-drag $run"
  say "$(wc -l <"$out/samples.txt") looks at the screen so far"
  say "Shift-drag from tile $t0 at $px,$py over tile $t1 to tile $t2 at $rx,$ry"
  said=$(log_count "^The track drag\|^No track")
  xdotool mousemove "$px" "$py"; frames 3
  xdotool keydown shift; frames 2
  xdotool mousedown 1; frames 2
  xdotool mousemove $(((px + rx) / 2)) $(((py + ry) / 2)); frames 2
  xdotool mousemove "$rx" "$ry"; frames 3
  shot "drag-release"
  xdotool mouseup 1; frames 2
  xdotool keyup shift; frames 3
  said=$({ grep "^The track drag\|^No track" "$log" || true; } | tail -n +$((said + 1)) |
    tr '\n' ' ')
  stats_break
  [ "$(stat_value s_tracks)" -gt "${before:-0}" ] && return 0
  # The game joined no tile between the edges pressed and released: the aim missed an edge
  # (beside a building or a much higher tile the picture misleads the search). A new aim
  # from a fresh survey gets one more try; a drag the game lost or refused for any other
  # reason fails at once.
  if [ -z "${3:-}" ] && grep -q "they share no tile" <<<"$said"; then
    say "the aim missed an edge (the game said: $said); aiming once more"
    return 1
  fi
  fail "the Shift-drag from tile $t0 over $t1 to $t2 laid no track (the game said: ${said:-nothing})"
}

# A run of track: its first piece by a Shift-drag where the camera looks, then the arrow keys
# piece by piece.
lay_track() { # "A B C" "KEY..." turn frames
  local k tracks_before tracks_after nkeys
  drag_piece "$1" "$3" || drag_piece "$1" "$3" last
  tracks_before=$(stat_value s_tracks)
  step="arrow keys $run"
  nkeys=$(wc -w <<<"$2")
  say "$nkeys arrow keys: $2"
  # keys_per_frame keys go at once: the game lays their pieces in the order they came, each
  # from the one before, and a frame's commands fit in one packet up to some twenty keys.
  local keys=($2)
  for ((k = 0; k < ${#keys[@]}; k += keys_per_frame)); do
    xdotool key --clearmodifiers "${keys[@]:k:keys_per_frame}"
    frames 2
  done
  # The last key's piece reaches the statistics two frames after the key.
  frames 3
  shot "track"
  step="count the track $run"
  stats_break
  tracks_after=$(stat_value s_tracks)
  say "pieces of track laid by the keys: $((tracks_after - tracks_before))"
  [ "$tracks_after" = $((tracks_before + nkeys)) ] ||
    fail "the $nkeys arrow keys laid $((tracks_after - tracks_before)) pieces"
}

# The planned loop: the depot chosen with D, the first piece with a Shift-drag next to it,
# then the arrow keys round the stations and back into the depot.
lay_loop() {
  local i
  selected_station=-1
  step="choose $plan_depot_name with D $run"
  for ((i = 0; i <= plan_depot; i++)); do press d; done
  lay_track "$plan_drag" "$plan_keys" "$plan_turn_frames"
}
