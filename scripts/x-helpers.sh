# Sourced inside an X session by the scripts that drive the window.
# window PATTERN [TENTHS]: the id of the first visible window whose name
# matches, waiting up to TENTHS tenths of a second (default 150).
window() {
  for _ in $(seq "${2:-150}"); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  echo "no window \"$1\" appeared" >&2
  return 1
}
# gone PATTERN: waits until no visible window matches.
gone() {
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}
# stop PID: ends a program this script started.
stop() { kill "$1" 2>/dev/null || true; wait "$1" 2>/dev/null || true; }
