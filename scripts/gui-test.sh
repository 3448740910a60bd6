#!/usr/bin/env bash
# Uses the real window as a new user would: under Xvfb with a private D-Bus session and the AT-SPI
# registry, the README's run command (scripts/run.sh: it builds what is missing into build/dev,
# serves the demo site and opens the window) with a throwaway demo folder, driven through the
# window's accessibility tree and the keyboard (tests/Gui/driver.py; then the window on three
# screens, tests/Gui/fits.py; "Update all", tests/Gui/update_all.py; then the program's own update,
# which closes it, tests/Gui/own_update.py). Skips, with the reason, where no X server can start.
# Output and screenshots of failures: build/gui-test-out.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/tests/Gui/run-gui-test.sh" "$root/build/gui-test-out" driver.py
rc=$?
if [ $rc -eq 77 ]; then echo "skipped"; exit 0; fi
# One short start per screen: small, a laptop's, and a large one at twice the scale. The window fits
# and every action in sight lies inside it, in both views.
for screen in "800x600 1" "1366x768 1" "2560x1440 2"; do
  read -r size scale <<<"$screen"
  QUENMARK_GUI_SCREEN=$size QT_SCALE_FACTOR=$scale \
    bash "$root/tests/Gui/run-gui-test.sh" "$root/build/gui-test-out/fits-$size" fits.py || rc=1
done
# "Update all", in a demo folder of its own: the updates it installs change what the driver expects.
bash "$root/tests/Gui/run-gui-test.sh" "$root/build/gui-test-out/update-all" update_all.py || rc=1
# The program's own update, in a demo folder of its own: it ends the program.
bash "$root/tests/Gui/run-gui-test.sh" "$root/build/gui-test-out/own-update" own_update.py closes-itself || rc=1
exit $rc
