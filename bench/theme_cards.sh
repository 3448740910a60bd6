#!/usr/bin/env bash
# What the theme costs a window with many cards: builds 200 card-like groups of themed controls and
# the same of plain Fusion controls, offscreen, with the theme's QML test runner from the dev build.
#   cmake --build --preset dev --target StylesQmlTests && bench/theme_cards.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runner="$root/build/dev/tests/Styles/StylesQmlTests"
[ -x "$runner" ] || { echo "build StylesQmlTests in the dev preset first" >&2; exit 1; }
QT_QPA_PLATFORM=offscreen "$runner" -input "$root/bench/theme" -import qrc:/qt/qml 2>&1 | grep -o '200 cards built.*'
