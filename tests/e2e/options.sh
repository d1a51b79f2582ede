#!/usr/bin/env bash
# The Options window played through X input only: F10 in a new game opens it, a click ticks
# "Show News Ticker" and one on the left arrow of "Master Volume" turns it down a tenth, and a
# single quick click on "Continue" closes it. The changes are in settings.dat at once and after
# quitting, and when the game starts again and resumes, F10 shows them; Escape closes the
# window and leaves the game on, and "Quit Game" ends the program with the game saved.
#
#   options.sh GAME XPROBE OUTDIR
set -euo pipefail
here=$(dirname "$(realpath "$0")")
source "$here/lib.sh" "$@"

# Where the window's parts are on a 1920 x 1080 screen (UI scale 0): the window is 320 x 404
# in the middle, under a title bar 42 high come rows 30 high with 4 between them, and the
# buttons "Quit Game" and "Continue" share the last row, 40 high.
opt_w=320
opt_h=404
opt_x=$(((screen_w - opt_w) / 2))
opt_y=$(((screen_h - opt_h) / 2))
row_y() { echo $((opt_y + 60 + 34 * ($1 - 1))); } # centre of row N (1 = "Video Vertical Sync")
box_x=$((opt_x + 19))                              # centre of a row's check box
less_x=$((opt_x + 19))                             # centre of a volume's left arrow
quit_x=$((opt_x + 80))
continue_x=$((opt_x + 232))
continue_y=$((opt_y + 372))
row_ticker=3
row_master=4
row_music=5

# The title bar and the tick of a check box are drawn in the title colour.
title_colour="64,64,192"
title_pixels() { colour_count "$opt_x" "$opt_y" "$opt_w" 42 "$title_colour"; }
# The game, not the menu, is on the screen: the title bar of the train panel in the top left.
in_game() { [ "$(colour_count 20 15 200 20 "$title_colour")" -gt 3000 ]; }
options_shown() { [ "$(title_pixels)" -gt $((opt_w * 42 * 3 / 4)) ]; }
not() { ! "$@"; }
ticked() { [ "$(colour_count $((box_x - 11)) $(($(row_y "$1") - 11)) 22 22 "$title_colour")" -gt 40 ]; }
# The text of a volume between its arrows, cut out of the last screenshot: its bright pixels,
# as the window lets the world behind it shine through.
volume_text() { # row name
  convert "$(last_shot)" -crop "$((opt_w - 100))x24+$((opt_x + 50))+$(($(row_y "$1") - 12))" \
    +repage -colorspace gray -threshold 80% "$out/cuts/$2.png"
}
# Two cut-outs show the same text: a few pixels of the letters' edges may differ.
same_text() { [ "$(compare -metric AE "$out/cuts/$1.png" "$out/cuts/$2.png" null: 2>&1)" -lt 20 ]; }
volume_lowered() { volume_text $row_master "master-changed" && ! same_text "master-first" "master-changed"; }
mkdir -p "$out/cuts"

open_options() { # what the shot is called
  press F10
  frames 2
  shot "$1"
  options_shown || fail "F10 did not show the Options window (see $(last_shot))"
}

setting() { # key: its value in settings.dat ("\key\value" after another, ended by a NUL)
  tr -d '\0' <"$userdir/settings.dat" | tr '\\' '\n' | awk -v k="$1" 'NR % 2 == 0 && $0 == k {
    getline; print; exit }'
}
settings_hold_changes() {
  [ -f "$userdir/settings.dat" ] && [ "$(setting ShowTicker)" = 1 ] &&
    awk -v v="$(setting AudVolume)" 'BEGIN { exit !(v > 0.89 && v < 0.91) }'
}
explain_settings() {
  fail "settings.dat holds ShowTicker '$(setting ShowTicker)' and AudVolume" \
    "'$(setting AudVolume)', not 1 and 0.9"
}

# --- a new game: the options changed -----------------------------------------------------------
launch
start_from_menu "new-game" "$menu_y_new_game"
step="options $run"
open_options "options-first"
ticked "$row_ticker" && fail "\"Show News Ticker\" is ticked before any click"
volume_text $row_master "master-first"
click_at "$box_x" "$(row_y $row_ticker)"
shoot_until 6 "ticker-ticked" "the tick of \"Show News Ticker\"" ticked "$row_ticker"
click_at "$less_x" "$(row_y $row_master)"
shoot_until 6 "volume-lowered" "the left arrow of \"Master Volume\" lowering it" volume_lowered
volume_text $row_music "music-changed"

step="continue $run"
click_at "$continue_x" "$continue_y"
shoot_until 6 "options-closed" "the Options window closed by one click on \"Continue\"" \
  not options_shown
# Kept as soon as the window closes, not only when the game ends.
wait_for 10 "settings.dat to hold the changed options" settings_hold_changes

step="quit $run"
press Escape
wait_for 30 "the menu after Escape in the game" menu_shown
xdotool key Escape
await_exit "Escape in the game and on the menu"
settings_hold_changes || explain_settings

# --- started again: the options are as they were left -----------------------------------------
launch
start_from_menu "resumed-game" "$menu_y_resume"
step="options $run"
open_options "options-resumed"
ticked "$row_ticker" || fail "\"Show News Ticker\" is no longer ticked after a restart"
volume_text $row_master "master-resumed"
volume_text $row_music "music-resumed"
# The music volume was not touched: its text shows that the cut-outs compare like with like.
same_text "music-changed" "music-resumed" || fail "the Music Volume text differs after a restart"
same_text "master-changed" "master-resumed" ||
  fail "the Master Volume shows another value after a restart (see $out/cuts/master-*.png)"
# Escape closes the window on top and leaves the game on.
press Escape
shoot_until 6 "options-escaped" "the Options window closed by Escape" not options_shown
in_game || fail "Escape over the Options window left the game (see $(last_shot))"

# "Quit Game" ends the program, and the game is saved on the way.
step="quit $run"
open_options "options-to-quit"
rm -f "$userdir/autosave.dat"
click_at "$quit_x" "$continue_y"
await_exit "a click on \"Quit Game\""
check_save
settings_hold_changes || explain_settings

step="done"
echo "Screenshots: $out/shots"
passed
