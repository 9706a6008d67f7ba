#!/bin/sh
# Runs the given command under openbox on the X display xvfb-run made, once
# the window manager has taken the screen (it names itself on the root
# window), so that a loaded machine does not start the windows before it.
openbox >/dev/null 2>&1 &
i=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
  i=$((i + 1))
  if [ "$i" -gt 200 ]; then
    echo "openbox did not take the screen within 20 seconds" >&2
    exit 1
  fi
  sleep 0.1
done
exec "$@"
