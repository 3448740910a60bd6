// How long formatting one product description takes. The row view model formats its description
// on request, on the user-interface thread, against every product name of the catalog, so the
// time per description grows with the catalog. Reports only; there is no target.

#include "Services/Description/DescriptionFormatter.h"

#include <benchmark/benchmark.h>

#include <QList>
#include <QString>

using Quenmark::DescriptionFormatter;

namespace {

// `count` names: a few real-looking ones that the text mentions, the rest made-up ones that it
// does not (each still starting like a word of the text, so the scan has to compare them).
QList<QString> Names(int count)
{
    QList<QString> names{u"The Orchard"_s, u"Orchard"_s, u"The Hall"_s, u"Deskline Tools"_s};
    for (int i = names.size(); i < count; ++i)
        names.append(QStringLiteral("The Product %1").arg(i));
    return names;
}

// About 600 characters, as long as the longest descriptions on the cards.
const QString Description = QStringLiteral(
    "The Orchard is a convolution reverb built from impulse responses of The Hall and a dozen other "
    "spaces. Orchard's early reflections follow the room's shape; The Orchard adds a plate, a spring "
    "and a tape echo (from Deskline Tools) that can run before or after it. The product keeps its "
    "tails when the project's tempo changes, and The Hall's presets load unchanged. Use Orchard on a "
    "bus, or The Orchard on single tracks. Every parameter is automatable; the sound of projects "
    "saved with older versions stays the same. The Product range works together: The Product 7 "
    "feeds The Product 12 and so on, up to the last product of the catalog.");

void Format(benchmark::State& state)
{
    const QList<QString> names = Names(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(DescriptionFormatter::Format(Description, names));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Format)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
