#!/usr/bin/env bash
# What the real program does when things go wrong around the saved game, played through X
# input as a player would meet it:
#  - a quit by SIGTERM leaves the saved game, the settings, the statistics and the log in the
#    user folder;
#  - a quit into a folder made read-only keeps the old saved game byte for byte, with one error
#    line and one box;
#  - a saved game cut short is refused on RESUME with one line, kept aside as
#    autosave.rejected.dat, and a new planet is generated;
#  - a fault inside a game frame (injected by SWAPFAULT, which stands in for the buffer swap)
#    shows the crash box and leaves a report in the log whose frames name the game's functions.
#
#   faults.sh GAME XPROBE SWAPFAULT OUTDIR
set -euo pipefail
swapfault=$(realpath "$3")
source "$(dirname "$0")/lib.sh" "$1" "$2" "$4"

# Plays on until the game exits, closing every box it shows (as the player would click OK);
# each box's title goes into boxes[]. The exit status lands in game_status.
boxes=()
await_exit_through_boxes() { # what made it quit
  local seen=" " id title
  for _ in $(seq 600); do
    kill -0 "$game_pid" 2>/dev/null || break
    while IFS=$'\t' read -r id title; do
      [ -z "$id" ] || [ "$id" = "$game_window" ] && continue
      [[ "$seen" == *" $id "* ]] && continue
      seen+="$id "
      boxes+=("$title")
      say "box '$title'"
      shot "box"
      "$xprobe" close "$id"
    done < <("$xprobe" windows)
    sleep 0.1
  done
  kill -0 "$game_pid" 2>/dev/null && fail "waited 60 s for the game to exit after $1"
  reap_game
  say "the game exited with status $game_status after $1"
}

# --- a quit leaves the game's files ---------------------------------------------------------
# SIGTERM, as a session's end sends it, quits through the same shut-down as the close button.
launch
start_from_menu "new-game" "$menu_y_new_game"
step="quit by SIGTERM"
say "SIGTERM"
kill -TERM "$game_pid"
await_exit "SIGTERM"
step="files after a quit"
check_save
for file in settings.dat storestats.txt quellmoorlog.txt; do
  [ -s "$userdir/$file" ] || fail "no $file in $userdir after quitting"
done
grep -q "^quellmoor storestats 1$" "$userdir/storestats.txt" || fail "storestats.txt has no version line"
cp "$save" "$out/autosave.before"

# --- a read-only folder at the quit ---------------------------------------------------------
# Root writes into a read-only folder all the same; without that capability the game meets
# the folder as a player does.
nodac=()
[ "$(id -u)" = 0 ] && nodac=(setpriv --bounding-set -dac_override,-dac_read_search)
launch "${nodac[@]}"
start_from_menu "resumed-game" "$menu_y_resume"
log_lines_before=$(wc -l <"$log")
step="read-only quit"
chmod a-w "$userdir"
say "close button with the user folder read-only"
"$xprobe" close "$game_window"
await_exit_through_boxes "the close button"
chmod u+w "$userdir"
[ "$game_status" = 0 ] || fail "the game exited with status $game_status"
[ "${#boxes[@]}" = 1 ] || fail "the game showed ${#boxes[@]} boxes: ${boxes[*]}"
cmp -s "$save" "$out/autosave.before" || fail "autosave.dat changed though it could not be saved"
ls "$userdir" | grep -q '\.tmp$' && fail "a temporary file was left: $(ls "$userdir")"
# One error line says why the game was not saved; the statistics, which cannot be stored
# either, say so in lines of their own.
save_errors=$(tail -n +"$((log_lines_before + 1))" "$log" | grep '^ERR .*autosave\.dat')
[ "$(wc -l <<<"$save_errors")" = 1 ] || fail "the failed save logged: $save_errors"
say "kept the old save; one box '${boxes[0]}'; $save_errors"

# --- a saved game cut short, then a crash in a game frame ------------------------------------
step="truncated save"
truncate -s -1 "$save"
cp "$save" "$out/autosave.truncated"
trigger=$out/fault-now
launch env LD_PRELOAD="$swapfault" QM_SWAPFAULT_TRIGGER="$trigger"
start_from_menu "refused-save" "$menu_y_resume"
# The record that ends early says why in a line of its own; one line refuses the game.
refusals=$(grep -c "Refused" "$log" || true)
[ "$refusals" = 1 ] || fail "$refusals lines refuse the cut save: $(grep Refused "$log")"
grep -q "^ERR Refused the saved game" "$log" || fail "the refusal is not an error line"
log_has "Planet has" || fail "no new planet after the refused save"
cmp -s "$userdir/autosave.rejected.dat" "$out/autosave.truncated" ||
  fail "autosave.rejected.dat is not the refused save"

step="crash"
frames 2
say "fault injected in the next buffer swap"
touch "$trigger"
boxes=()
await_exit_through_boxes "the injected fault"
[ "$game_status" = 1 ] || fail "the crash ended the game with status $game_status, not 1"
[ "${#boxes[@]}" = 1 ] && [[ "${boxes[0]}" == "Quellmoor Crash. Please report to "* ]] ||
  fail "the crash showed boxes: ${boxes[*]}"
log_has "STACK FRAME" || fail "no STACK FRAME line in the log"
# The report's first frame is the faulting function, its callers the game's own.
grep -q "#0 QmInjectedFault" "$log" || fail "the report does not name the faulting function"
line=$(grep -m1 -E "^#[0-9]+ MainLoopFrame\(.*\(quellmoor\+0x[0-9a-f]+\)" "$log") ||
  fail "no frame of the report names the game's own frame loop"
offset=$(sed -E 's/.*\(quellmoor\+(0x[0-9a-f]+)\).*/\1/' <<<"$line")
resolved=$(addr2line -f -C -i -e "$game" "$offset" | grep -m1 "^MainLoopFrame(" || true)
[ -n "$resolved" ] || fail "addr2line does not read $offset as MainLoopFrame"
say "crash report: $(grep -c '^#' "$log") frames; $offset resolves to $resolved"

step="done"
passed
