# The play-through's train line: finding tiles on the screen, laying the planned loop of track
# with a Shift-drag and the arrow keys. Sourced after lib.sh; needs $e2eplan and the plan_*
# values of `e2eplan loop` (plan.txt).

# The panels at the top left take the mouse: aimed points lie below them.
aim_top=240
source "$(dirname "${BASH_SOURCE[0]}")/aim.sh"

# Arrow keys sent between two frames when track is laid (lay_track).
keys_per_frame=${keys_per_frame:-1}

# Waits for the camera to come to rest after a turn of TURN frames (a turn to a chosen place
# moves ever more slowly towards its end, and ends after a frame per 1/24 radian); Tab, held
# meanwhile, runs the game and its camera faster. The last look's projection then places every
# tile on the screen.
survey() { # [turn frames]
  step="camera at rest $run"
  rest_with_tab "${1:-0}"
  moon_aside
}

# Tab held for TURN frames and until the camera comes to rest.
rest_with_tab() { # turn frames
  xdotool keydown Tab
  "$xprobe" frames "$game_window" "$1" $((30 + 5 * $1)) >/dev/null ||
    fail "waited $((30 + 5 * $1)) s for $1 frames"
  camera_at_rest
  xdotool keyup Tab
  frames 2
}

# At the first distance (4 planet radii above the ground) the camera can stand behind the moon,
# which stands 4.5 radii out with a radius of 0.5, or even inside it, wherever it has turned to
# a place facing the moon: the looks then name the moon's tiles, or the bits of the moon's
# ground that face the camera from inside. Four wheel steps of 0.9 bring the camera 2.6 radii
# above the ground, nearer the planet than any point of the moon.
moon_aside() {
  look_on_planet && ! moon_in_view && return 0
  say "the moon stands in the view (the look named tile $tile): four wheel steps closer"
  closer_to 4
  rest_with_tab 0
  look_on_planet && ! moon_in_view ||
    fail "the moon stands in the view (the look named tile $tile)"
}

# Wheel steps towards the ground in this run of the game: the camera keeps its distance through
# every turn, and whatever wants the camera closer wants a distance, not steps on top of those
# taken before (eight steps tilt the middle of the screen into the sky).
wheel_steps=0
wheel_run=""
closer_to() { # steps
  [ "$wheel_run" = "$run" ] || wheel_steps=0 wheel_run=$run
  [ "$wheel_steps" -lt "$1" ] || return 0
  xdotool click --repeat $(($1 - wheel_steps)) --delay 20 4
  wheel_steps=$1
}

# Whether the moon (plan_moon_centre, plan_moon_radius of the plan), its hills counted, holds
# the camera, or stands before the tile of the last look within 30 degrees of the middle of
# the view: the places a script aims at lie within 300 pixels of the middle. The camera is the
# point that the look's projection takes to nought in its x, y and w rows; w grows along the
# view.
moon_in_view() {
  [ -n "${plan_moon_centre:-}" ] || return 1
  awk -v clip="$clip" -v c="$plan_moon_centre" -v r="$plan_moon_radius" -v p="$(look_centre)" '
  function det(a1, a2, a3, b1, b2, b3, c1, c2, c3) {
    return a1 * (b2 * c3 - b3 * c2) - a2 * (b1 * c3 - b3 * c1) + a3 * (b1 * c2 - b2 * c1)
  }
  BEGIN {
    split(clip, m, " "); split(c, q, " "); split(p, t, " ")
    # The rows x, y and w of the projection (m[4 + k]: element k, column-major), by Cramer.
    n = det(m[4], m[8], m[12], m[5], m[9], m[13], m[7], m[11], m[15])
    ex = det(-m[16], m[8], m[12], -m[17], m[9], m[13], -m[19], m[11], m[15]) / n
    ey = det(m[4], -m[16], m[12], m[5], -m[17], m[13], m[7], -m[19], m[15]) / n
    ez = det(m[4], m[8], -m[16], m[5], m[9], -m[17], m[7], m[11], -m[19]) / n
    dx = q[1] - ex; dy = q[2] - ey; dz = q[3] - ez
    d = sqrt(dx * dx + dy * dy + dz * dz)
    reach = 1.3 * r
    if (d <= reach) exit 0
    if (d - reach > sqrt((t[1] - ex) ^ 2 + (t[2] - ey) ^ 2 + (t[3] - ez) ^ 2)) exit 1
    # The angle between the view and the nearest rim of the moon.
    cosa = (dx * m[7] + dy * m[11] + dz * m[15]) / (d * sqrt(m[7] ^ 2 + m[11] ^ 2 + m[15] ^ 2))
    away = atan2(sqrt(1 - cosa * cosa), cosa) - atan2(reach, sqrt(d * d - reach * reach))
    exit !(away < atan2(0, -1) / 6)
  }'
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
  menu_point "$screen_cx" "$menu_y_resume"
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
  on_screen "$1" && [ $(((sx - screen_cx) ** 2 + (sy - screen_cy) ** 2)) -lt $((250 ** 2)) ] ||
    fail "the camera turned elsewhere: $2 (tile $1) lies not within 250 pixels of the middle"
}

# Clicks the station on tile T on the globe, aimed by the projection of a look with the
# camera at rest; a station off the screen is brought into view first.
click_station() { # tile name nr
  survey 0
  if ! on_screen "$1"; then
    [ "$selected_station" = "$3" ] || focus_station "$1" "$2" "$3"
  fi
  centre_of "$1"
  say "$2 at $spot_x,$spot_y"
  click "$spot_x" "$spot_y"
}

# ADD on the train panel, then the station on the globe: the stop's row (with its X button)
# shows it once the game has added the stop.
add_stop() { # index tile name nr
  step="ADD stop $(($1 + 1)), $3 $run"
  click "$add_x" "$(panel_row_y $((5 + $1)))"
  click_station "$2" "$3" "$4"
  frames_until 30 "the route's stop $(($1 + 1)) after ADD and a click on $3" \
    button_at "$stop_x" "$(panel_row_y $((5 + $1)))"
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
    # A script may ready the view for a stop (before_stop ROLE). Its looks set tile, which is
    # named only after it.
    ! declare -F before_stop >/dev/null || before_stop "$role"
    tile=plan_${role}_tile name=plan_${role}_name nr=plan_${role}
    add_stop "$i" "${!tile}" "${!name}" "${!nr}"
    i=$((i + 1))
  done
  shot "route"
  step="DEPART $run"
  # Below the stops come the ADD row and the DEPART row; DEPART goes once the train is off.
  local depart_y
  depart_y=$(panel_row_y $((6 + $#)))
  click "$depart_x" "$depart_y"
  # A button under the mouse is drawn darker: look with the mouse away from it.
  xdotool mousemove 400 150
  frames_until 30 "the train panel to take DEPART away after its click" \
    no_button_at $((depart_x - 30)) "$depart_y"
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

# The first piece of a run of track, (A, B, C) on tile B, by a Shift-drag inside tile B from
# its edge with A to its edge with C, once the camera has come to rest after a turn of TURN
# frames. The game names the piece a drag lays; the statistics must count one more piece of
# track afterwards.
drag_piece() { # "A B C" turn
  local before
  before=$(stat_value s_tracks)
  survey "$2"
  step="Shift-drag $run"
  lay_piece $1
  stats_break
  [ "$(stat_value s_tracks)" -gt "${before:-0}" ] ||
    fail "the game named the piece $1 as laid, but the statistics count no more track"
}

# A run of track: its first piece by a Shift-drag where the camera looks, then the arrow keys
# piece by piece.
lay_track() { # "A B C" "KEY..." turn frames
  local k tracks_before tracks_after nkeys
  drag_piece "$1" "$3"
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
