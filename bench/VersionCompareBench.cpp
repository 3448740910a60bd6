// How long one version comparison takes. It runs for every release of every product on each
// refresh, so it should stay in the tens of nanoseconds. Reports only; there is no target.

#include "Services/Status/VersionCompare.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

using Quenmark::VersionCompare;

namespace {

using Pair = std::pair<QString, QString>;

const std::vector<Pair>& TypicalPairs()
{
    static const std::vector<Pair> pairs{
        {u"1.2.3"_s, u"1.2.4"_s},     {u"2.0"_s, u"1.99.99.99"_s}, {u"1.10.0"_s, u"1.9.7"_s},
        {u"3.4.1.2201"_s, u"3.4.1.2201"_s}, {u"1.4.0"_s, u"1.4"_s}, {u"10.0.19045"_s, u"10.0.22631"_s},
    };
    return pairs;
}

const std::vector<Pair>& OddPairs()
{
    static const std::vector<Pair> pairs{
        {u" 1 . 2 . 3 "_s, u"1.2.3"_s},
        {u"1.2.3-beta+build.77"_s, u"v1.2"_s},
        {QString::fromUtf16(u"\u00A01.\u20032\u2003"), u"1..2"_s},
        {u"00000000000000000000001.2"_s, u"2147483648.1"_s},
        {u"1.2.3.4.5.6.7.8.9"_s, u"-1.+2.-0.x"_s},
        {QString(), u""_s},
    };
    return pairs;
}

void Run(benchmark::State& state, const std::vector<Pair>& pairs)
{
    size_t i = 0;
    for (auto _ : state) {
        const Pair& p = pairs[i];
        benchmark::DoNotOptimize(VersionCompare::Compare(p.first, p.second));
        i = i + 1 == pairs.size() ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_CompareTypical(benchmark::State& state)
{
    Run(state, TypicalPairs());
}

void BM_CompareOdd(benchmark::State& state)
{
    Run(state, OddPairs());
}

void BM_CompareEqualFourFields(benchmark::State& state)
{
    // The worst ordinary case: all four fields must be read on both sides.
    const QString a = u"12.345.6789.10111"_s;
    const QString b = u"12.345.6789.10111"_s;
    for (auto _ : state)
        benchmark::DoNotOptimize(VersionCompare::Compare(a, b));
}

} // namespace

BENCHMARK(BM_CompareTypical);
BENCHMARK(BM_CompareOdd);
BENCHMARK(BM_CompareEqualFourFields);
