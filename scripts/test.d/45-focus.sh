#!/usr/bin/env bash
# A player who switches to another window and back finds the level paused, in
# a real X window: focus goes to another client and returns, the game suspends
# and resumes, and the pause panel is up. A run left alone shows no panel.
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ "${EB_FOCUS_INNER:-}" != 1 ]; then
  exec env EB_FOCUS_INNER=1 SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
    xvfb-run -a -s "-screen 0 1280x720x24" bash "$0"
fi
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
# Plays "Level 1" in a window; with "switch", focus goes away and back once the level runs.
play() {
  local name=$1 log=$work/$1.log
  build/release/emberball --scene "Level 1" --data-dir "$work/$name" --dump-ui >"$work/$name.ui" 2>"$log" &
  local game=$!
  for _ in $(seq 200); do grep -q "scene started: Level 1" "$log" && break; sleep 0.1; done
  grep -q "scene started: Level 1" "$log" || { cat "$log"; echo "focus: Level 1 never started"; exit 1; }
  local window
  window=$(xdotool search --sync --pid "$game" | head -1)
  if [ "$2" = switch ]; then
    xmessage -name emberball-other "another window" 2>/dev/null &
    local other
    other=$(xdotool search --sync --name emberball-other | head -1)
    xdotool windowfocus --sync "$other"
    for _ in $(seq 50); do grep -q "Suspended" "$log" && break; sleep 0.1; done
    xdotool windowfocus --sync "$window"
    for _ in $(seq 50); do grep -q "Resumed" "$log" && break; sleep 0.1; done
  fi
  sleep 0.5
  kill -TERM "$game"
  wait "$game"
}
play left-alone stay
play switched switch
fail() { cat "$work"/*.log; echo "focus: $1"; exit 1; }
grep -q "Suspended" "$work/switched.log" || fail "losing focus did not suspend the game"
grep -q "Resumed" "$work/switched.log" || fail "regaining focus did not resume the game"
grep -q '"RESUME"' "$work/switched.ui" || fail "regaining focus did not open the pause panel"
! grep -q '"RESUME"' "$work/left-alone.ui" || fail "the pause panel was up in a run left alone"
echo "focus: away and back in a real window suspends, resumes and opens the pause panel"
