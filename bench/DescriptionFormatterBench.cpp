// How long formatting a product description takes, with the formatter before and after it matched
// all names in one pass side by side ("old" and "new"). The row view model formats its description
// on request, on the user-interface thread, against every product name of the catalog. Reports
// only; there is no target.
//
// Card-sized descriptions against 10 to 1,000 names, and 1 MiB descriptions (UTF-16 code units)
// against 1,000 names: ordinary prose; texts of near-misses that repeat the beginning that all the
// made-up names share (12 or 120 characters) and then end differently; and "The " over and over,
// where every position is a word start at which every name is tried.
//
// A refresh formats every card against the same names: 200 cards against 1,000 and 100,000 names,
// with the automaton already built (a refresh whose names are those of the last one) and with the
// build in each iteration (the names changed). And the build alone for catalog-sized worst cases,
// 16 M code units of names that share almost nothing: 50,000 names of 320 characters and 1,000,000
// of 16. Their "bytes_per_unit" is the automaton's memory per code unit of the names; for the peak
// of the whole process, run one case under `/usr/bin/time -v` with `--benchmark_filter`.

#include "Services/Description/DescriptionFormatter.h"
#include "Services/Description/DescriptionFormatterReference.h"
#include "Services/Description/DescriptionNameMatcher.h"

#include <benchmark/benchmark.h>

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

using namespace Qt::StringLiterals;

using Quenmark::DescriptionFormatter;
using Quenmark::DescriptionNameMatcher;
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

// 200 cards, as one refresh of a large catalog formats them. The descriptions differ a little from
// card to card, as they do.
const QList<QString>& Cards()
{
    static const QList<QString> cards = [] {
        QList<QString> list;
        for (int i = 0; i < 200; ++i)
            list.append(Description.sliced(i % 50) + u" The Product "_s + QString::number(i * 7));
        return list;
    }();
    return cards;
}

void FormatCards(FormatFunction format, const QList<QString>& names)
{
    for (const QString& card : Cards())
        benchmark::DoNotOptimize(format(card, names));
}

void TwoHundredCards(benchmark::State& state, FormatFunction format)
{
    const QList<QString> names = Names(int(state.range(0)));
    for (auto _ : state)
        FormatCards(format, names);
    state.SetItemsProcessed(state.iterations() * Cards().size());
}

// Every iteration gets a list that differs from the last two in one name, so nothing kept fits. The
// old scan keeps nothing: its figures are those of TwoHundredCards.
void TwoHundredCardsAfterAChange(benchmark::State& state, FormatFunction format)
{
    QList<QList<QString>> lists(3, Names(int(state.range(0))));
    for (qsizetype i = 0; i < lists.size(); ++i)
        lists[i].append(u"Changed "_s + QString::number(i));
    qsizetype next = 0;
    for (auto _ : state) {
        FormatCards(format, lists[next]);
        next = (next + 1) % lists.size();
    }
    state.SetItemsProcessed(state.iterations() * Cards().size());
}

// Names that share little at either end: pseudo-random over letters and boundary characters, the
// costliest kind for an automaton that marks boundaries.
QList<QString> UnrelatedNames(int count, int length)
{
    static const char16_t alphabet[] = u"ab.- cd,'e";
    std::uint64_t x = 12345;
    QList<QString> names;
    names.reserve(count);
    for (int i = 0; i < count; ++i) {
        QString name(length, Qt::Uninitialized);
        for (QChar& c : name) {
            x = x * 6364136223846793005ull + 1442695040888963407ull;
            c = QChar(alphabet[(x >> 33) % (std::size(alphabet) - 1)]);
        }
        names.append(name);
    }
    return names;
}

void NameMatcherBuild(benchmark::State& state)
{
    const int count = int(state.range(0));
    const int length = int(state.range(1));
    const QList<QString> names = UnrelatedNames(count, length);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const DescriptionNameMatcher matcher(names);
        bytes = matcher.MemoryBytes();
        benchmark::DoNotOptimize(bytes);
    }
    const double units = double(count) * double(length);
    state.counters["bytes_per_unit"] = double(bytes) / units;
    state.SetItemsProcessed(state.iterations() * std::int64_t(units));
}

BENCHMARK_CAPTURE(TwoHundredCards, old, Old)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TwoHundredCards, new, New)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TwoHundredCardsAfterAChange, new, New)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(NameMatcherBuild)->Args({50000, 320})->Args({1000000, 16})->Unit(benchmark::kMillisecond);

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
