#pragma once

namespace Quenmark::WindowBenchmark {

// For bench/window_start.sh only: when QUENMARK_WINDOW_BENCHMARK is set, the window times itself
// and ends, and nothing else changes. It prints, on standard output:
//   CARDS_FRAME epoch_us=... rows=...   the first frame that shows the rows as cards
//   REFRESH_MS median=... min=... max=... n=...   a refresh: started, then the frame with its cards
//   FILTER_MS median=... min=... max=... n=...    a filter switch (plug-ins <-> standalone), likewise
//   PEAK_RSS_KB ...
// The variable's value is the number of refreshes and of filter switches (0: end at the first
// cards). "Cards on screen": the visible items bound to a row, in reading order, are the first
// rows of the view model's list, and a frame with them has been swapped.
void InstallIfAsked();

} // namespace Quenmark::WindowBenchmark
