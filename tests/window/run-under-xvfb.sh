#!/usr/bin/env bash
# Runs the window tests on one Xvfb display with a window manager, so that maximizing and
# stacking behave as on a desktop. The files run one after another: some tests send real X
# input, which must reach their own window and not one another test just opened.
set -euo pipefail
exec xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  openbox >/dev/null 2>&1 &
  wm=$!
  for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done
  status=0
  node --test --test-concurrency=1 "$@" || status=$?
  kill $wm 2>/dev/null || true
  exit $status
' run-under-xvfb "$@"
