// The formatter keeps the automata of the last lists of names it was given. These tests check that
// what it keeps never changes a result (lists interleaved, copied, changed in place, and used from
// several threads at once), that a second call with the same names builds nothing, and how much
// memory the first call takes. Memory is counted by this executable's own operator new: the
// automaton lives in standard containers, while the names' strings come from Qt's allocator and are
// not counted.

#include "Services/Description/DescriptionFormatter.h"
#include "Services/Description/DescriptionFormatterReference.h"

#include <gtest/gtest.h>

#include <QList>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <new>
#include <optional>
#include <ostream>
#include <thread>
#include <vector>

using Quenmark::DescriptionFormatter;
using Quenmark::DescriptionPart;
using namespace Qt::StringLiterals;

// ---- counting every byte that operator new hands out ---------------------------------------------

namespace {

std::atomic<std::size_t> liveBytes{0};
std::atomic<std::size_t> peakBytes{0};
std::atomic<std::size_t> allocatedBytes{0}; // ever, live or not

// Each block carries its size in front, so that delete knows what it gives back.
constexpr std::size_t Header = alignof(std::max_align_t);

void* Allocate(std::size_t size)
{
    void* block = std::malloc(size + Header);
    if (!block)
        return nullptr;
    *static_cast<std::size_t*>(block) = size;
    allocatedBytes += size;
    const std::size_t live = liveBytes += size;
    std::size_t peak = peakBytes.load();
    while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
    }
    return static_cast<char*>(block) + Header;
}

void Release(void* pointer) noexcept
{
    if (!pointer)
        return;
    void* block = static_cast<char*>(pointer) - Header;
    liveBytes -= *static_cast<std::size_t*>(block);
    std::free(block);
}

// What one piece of work allocates: in all, and at most at once beyond what was live before it.
struct Allocations {
    std::size_t Total;
    std::size_t Peak;
};

template <typename Work>
Allocations Measure(Work&& work)
{
    const std::size_t liveBefore = liveBytes.load();
    const std::size_t allBefore = allocatedBytes.load();
    peakBytes = liveBefore;
    work();
    return {allocatedBytes.load() - allBefore, peakBytes.load() - liveBefore};
}

} // namespace

void* operator new(std::size_t size)
{
    if (void* p = Allocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }

namespace Quenmark {
void PrintTo(const DescriptionPart& part, std::ostream* out)
{
    *out << (part.IsProductName ? "name \"" : "plain \"") << part.Text.toStdString() << '"';
}
} // namespace Quenmark

namespace {

// `count` names of `length` code units that share little at either end, drawn from letters and
// boundary characters (which cost the most in an automaton that marks boundaries), and a text that
// mentions some of them whole, some cut short, and some run into a letter.
class Catalog {
public:
    Catalog(std::uint64_t seed, int count, int length) : m_state(seed)
    {
        static const char16_t alphabet[] = u"ab.- cd,'eT";
        for (int i = 0; i < count; ++i) {
            QString name(length, Qt::Uninitialized);
            for (QChar& c : name)
                c = QChar(alphabet[Next() % (std::size(alphabet) - 1)]);
            Names.append(name);
        }
        for (int i = 0; i < 40 && !Names.isEmpty(); ++i) {
            const QString& name = Names[qsizetype(Next() % std::uint64_t(Names.size()))];
            switch (Next() % 3) {
            case 0: Text += name + u" and "_s; break;
            case 1: Text += name.first(name.size() / 2) + u", "_s; break;
            default: Text += name + u"x "_s;
            }
        }
    }

    QList<QString> Names;
    QString Text;

private:
    std::uint64_t Next()
    {
        m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
        return m_state >> 33;
    }
    std::uint64_t m_state;
};

// Several lists: a different one, one that differs from another in a single name, one that differs
// only in order and blank names, one that is empty but for blanks, and one with no names at all.
struct Lists {
    Lists()
    {
        const Catalog small(1, 30, 6);
        const Catalog large(2, 300, 12);
        Texts = {small.Text, large.Text, small.Text + large.Text, u"Try The Orchard today"_s};
        Names.append(small.Names);
        Names.append(large.Names);
        QList<QString> oneChanged = small.Names;
        oneChanged[3] = u"The Orchard"_s;
        Names.append(oneChanged);
        QList<QString> reordered{u" "_s};
        for (qsizetype i = small.Names.size() - 1; i >= 0; --i)
            reordered.append(small.Names[i]);
        Names.append(reordered);
        Names.append(QList<QString>{u""_s, u"\t"_s});
        Names.append(QList<QString>{});
        Names.append(QList<QString>{u"Orchard"_s, u"The Orchard"_s});
    }
    QList<QString> Texts;
    QList<QList<QString>> Names;
};

QList<DescriptionPart> Expected(const QString& text, const QList<QString>& names)
{
    return Quenmark::Reference::Format(text, names);
}

TEST(DescriptionFormatterCache, InterleavedListsGiveWhatTheyGiveAlone)
{
    const Lists lists;
    // Every list after every other, more lists than are kept, each text against each.
    for (int round = 0; round < 3; ++round)
        for (qsizetype a = 0; a < lists.Names.size(); ++a)
            for (qsizetype b = 0; b < lists.Names.size(); ++b)
                for (const QString& text : lists.Texts) {
                    ASSERT_EQ(DescriptionFormatter::Format(text, lists.Names[a]), Expected(text, lists.Names[a]))
                        << "list " << a << " after " << b;
                    ASSERT_EQ(DescriptionFormatter::Format(text, lists.Names[b]), Expected(text, lists.Names[b]))
                        << "list " << b << " after " << a;
                }
}

TEST(DescriptionFormatterCache, AListChangedInPlaceIsSeenAsChanged)
{
    const QString text = u"Orchard and The Hall"_s;
    QList<QString> names{u"Orchard"_s, u"The Hall"_s};
    ASSERT_EQ(DescriptionFormatter::Format(text, names), Expected(text, names));
    names[0] = u"Hall"_s; // the kept list shares this one's storage until now
    EXPECT_EQ(DescriptionFormatter::Format(text, names), Expected(text, names));
    names.removeLast();
    EXPECT_EQ(DescriptionFormatter::Format(text, names), Expected(text, names));
    names.append(u"Orchard"_s);
    EXPECT_EQ(DescriptionFormatter::Format(text, names), Expected(text, names));
}

TEST(DescriptionFormatterCache, SeveralThreadsAtOnce)
{
    const Lists lists;
    struct Job {
        const QString* Text;
        const QList<QString>* Names;
        QList<DescriptionPart> Parts;
    };
    std::vector<Job> jobs;
    for (const QString& text : lists.Texts)
        for (const QList<QString>& names : lists.Names)
            jobs.push_back({&text, &names, Expected(text, names)});

    constexpr int Threads = 6;
    std::atomic<int> wrong{0};
    std::atomic<bool> go{false};
    auto work = std::async(std::launch::async, [&] {
        std::vector<std::thread> threads;
        for (int t = 0; t < Threads; ++t) {
            threads.emplace_back([&, t] {
                while (!go)
                    std::this_thread::yield();
                // Each thread walks the jobs with its own stride, so that the lists asked for at one
                // moment differ from thread to thread and the kept ones keep changing.
                for (std::size_t i = 0; i < 40 * jobs.size(); ++i) {
                    const Job& job = jobs[(i * std::size_t(2 * t + 1) + std::size_t(t)) % jobs.size()];
                    if (DescriptionFormatter::Format(*job.Text, *job.Names) != job.Parts)
                        ++wrong;
                }
            });
        }
        go = true;
        for (std::thread& thread : threads)
            thread.join();
    });
    // A deadlock would otherwise hang the whole run; nothing can be recovered from it.
    if (work.wait_for(std::chrono::minutes(2)) != std::future_status::ready) {
        ADD_FAILURE() << "formatting from several threads did not finish";
        std::abort();
    }
    EXPECT_EQ(wrong.load(), 0);
}

TEST(DescriptionFormatterCache, ASecondCallWithTheSameNamesBuildsNothing)
{
    const Catalog catalog(3, 2000, 40);
    const QList<QString> copy(catalog.Names.cbegin(), catalog.Names.cend()); // equal content, own storage
    ASSERT_NE(copy.constData(), catalog.Names.constData());
    QList<DescriptionPart> first;
    QList<DescriptionPart> again;
    QList<DescriptionPart> fromCopy;
    const Allocations firstCall = Measure([&] { first = DescriptionFormatter::Format(catalog.Text, catalog.Names); });
    const Allocations secondCall = Measure([&] { again = DescriptionFormatter::Format(catalog.Text, catalog.Names); });
    const Allocations copyCall = Measure([&] { fromCopy = DescriptionFormatter::Format(catalog.Text, copy); });
    EXPECT_EQ(first, Expected(catalog.Text, catalog.Names));
    EXPECT_EQ(again, first);
    EXPECT_EQ(fromCopy, first);
    EXPECT_LT(secondCall.Total * 10, firstCall.Total) << "first " << firstCall.Total << " bytes";
    EXPECT_LT(copyCall.Total * 10, firstCall.Total) << "first " << firstCall.Total << " bytes";
}

// The names share almost nothing, so the automaton has a node for nearly every code unit of them:
// the first call with such a list takes the most memory that names of this size can make it take.
TEST(DescriptionFormatterCache, TheFirstCallTakesAtMostSixteenBytesPerCodeUnitOfTheNames)
{
    const Catalog catalog(4, 4000, 200);
    const std::size_t codeUnits = 4000 * 200;
    QList<DescriptionPart> parts;
    const Allocations firstCall = Measure([&] { parts = DescriptionFormatter::Format(catalog.Text, catalog.Names); });
    EXPECT_EQ(parts, Expected(catalog.Text, catalog.Names));
    EXPECT_LE(firstCall.Peak, 16 * codeUnits) << double(firstCall.Peak) / double(codeUnits) << " bytes per code unit";
}

} // namespace
