// How long formatting a product description takes, with the formatter before and after it matched
// all names in one pass side by side ("old" and "new"). The row view model formats its description
// on request, on the user-interface thread, against every product name of the catalog. Reports
// only; there is no target.
//
// Card-sized descriptions against 10 to 1,000 names, and 1 MiB descriptions (UTF-16 code units)
// against 1,000 names: ordinary prose; texts of near-misses that repeat the beginning that all the
// made-up names share (12 or 120 characters) and then end differently; and "The " over and over,
// where every position is a word start at which every name is tried.

#include "Services/Description/DescriptionFormatter.h"
#include "Services/Description/DescriptionFormatterReference.h"

#include <benchmark/benchmark.h>

#include <QList>
#include <QString>

#include <optional>

using namespace Qt::StringLiterals;

using Quenmark::DescriptionFormatter;
using Quenmark::DescriptionPart;

namespace {

using FormatFunction = QList<DescriptionPart> (*)(const std::optional<QString>&, const QList<QString>&);

const FormatFunction Old = &Quenmark::Reference::Format;
const FormatFunction New = &DescriptionFormatter::Format;

const QString ShortStem = u"The Product "_s;
const QString LongStem = u"The Product Line of Orchard Hall: convolution reverbs, plates, springs, "
                         u"tape echoes and the rooms they were recorded in, "_s;

// `count` names: a few real-looking ones that the text mentions, the rest made-up ones that it
// does not (each still starting like a word of the text, so the scan has to compare them).
QList<QString> Names(int count, const QString& stem = ShortStem)
{
    QList<QString> names{u"The Orchard"_s, u"Orchard"_s, u"The Hall"_s, u"Deskline Tools"_s};
    for (int i = names.size(); i < count; ++i)
        names.append(stem + QString::number(i));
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

constexpr qsizetype OneMebi = 1 << 20;

QString Repeated(const QString& piece, qsizetype size)
{
    QString text;
    text.reserve(size + piece.size());
    while (text.size() < size)
        text += piece;
    text.truncate(size);
    return text;
}

const QString& LargeProse()
{
    static const QString text = Repeated(Description + u' ', OneMebi);
    return text;
}

// The stem followed by a word that no name has: every name is compared up to its number.
const QString& LargeNearMisses()
{
    static const QString text = Repeated(ShortStem + u"x, "_s, OneMebi);
    return text;
}

const QString& LargeLongNearMisses()
{
    static const QString text = Repeated(LongStem + u"x, "_s, OneMebi);
    return text;
}

const QString& LargeWordStarts()
{
    static const QString text = Repeated(u"The "_s, OneMebi);
    return text;
}

void Run(benchmark::State& state, FormatFunction format, const QString& text, const QString& stem = ShortStem)
{
    const QList<QString> names = Names(int(state.range(0)), stem);
    for (auto _ : state)
        benchmark::DoNotOptimize(format(text, names));
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * text.size() * qsizetype(sizeof(char16_t)));
}

void CardDescription(benchmark::State& state, FormatFunction format) { Run(state, format, Description); }
void LargeProse(benchmark::State& state, FormatFunction format) { Run(state, format, LargeProse()); }
void LargeNearMisses(benchmark::State& state, FormatFunction format) { Run(state, format, LargeNearMisses()); }
void LargeLongNearMisses(benchmark::State& state, FormatFunction format)
{
    Run(state, format, LargeLongNearMisses(), LongStem);
}
void LargeWordStarts(benchmark::State& state, FormatFunction format) { Run(state, format, LargeWordStarts()); }

BENCHMARK_CAPTURE(CardDescription, old, Old)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CardDescription, new, New)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(LargeProse, old, Old)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LargeProse, new, New)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LargeNearMisses, old, Old)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LargeNearMisses, new, New)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LargeLongNearMisses, old, Old)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LargeLongNearMisses, new, New)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LargeWordStarts, old, Old)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LargeWordStarts, new, New)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
