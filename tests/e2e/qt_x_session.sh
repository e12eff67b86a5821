# Shared by the Linux program's X scripts (sourced): a window manager on the
# display and the wait for a window.

# Starts openbox, when installed, and waits until it manages windows. A window
# mapped while openbox is still starting may never be managed, so a probe
# window is shown, again if need be, until openbox has taken one. Sets wm_pid.
start_window_manager() {
  wm_pid=
  command -v openbox >/dev/null || return 0
  # The system's own configuration, not the user's.
  XDG_CONFIG_HOME=/nonexistent openbox >/dev/null 2>&1 &
  wm_pid=$!
  command -v xmessage >/dev/null || { sleep 3; return 0; }
  local probe
  for _ in $(seq 10); do
    xmessage -name chenglan-probe probe >/dev/null 2>&1 &
    probe=$!
    for _ in $(seq 30); do
      if xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -q '0x'; then
        kill "$probe" 2>/dev/null || true
        wait "$probe" 2>/dev/null || true
        return 0
      fi
      sleep 0.1
    done
    kill "$probe" 2>/dev/null || true
    wait "$probe" 2>/dev/null || true
  done
  echo "note: openbox did not take a window; going on without it" >&2
}

# The id of the first visible window whose title matches the pattern $1.
find_window() {
  local id
  for _ in $(seq 300); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
