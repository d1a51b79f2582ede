# Sourced by scripts/test, scripts/bench and the play-throughs (tests/e2e/lib.sh): gives the
# run a display. Without one, in CI, or when the caller sets display_private=1, a private
# Xvfb starts, with a screen of display_size (1920x1080 unless the caller sets it); it picks a free display itself (-displayfd) and writes its number
# once it accepts clients, so a display taken by another server can never be mistaken for
# ours. -noreset keeps the server from resetting whenever its last client leaves: during a
# reset it drops the connections that arrive, and a test that opens its window just then
# dies of SIGPIPE. The server is stopped when the calling script exits.
xvfb_pid=""
display_cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }
trap display_cleanup EXIT
if [ -z "${DISPLAY:-}" ] || [ -n "${CI:-}" ] || [ -n "${display_private:-}" ]; then
  displayfile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "${display_size:-1920x1080}x24" -nolisten tcp -noreset \
    3>"$displayfile" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$displayfile" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  display=$(head -n 1 "$displayfile")
  rm -f "$displayfile"
  if [ -z "$display" ]; then
    echo "Xvfb did not start; what needs a display cannot run." >&2
    exit 1
  fi
  export DISPLAY=":$display"
fi
