#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Quenmark {

// Finds, for every position of a description that begins a word, the longest product name that
// occurs there as a whole word, in one pass over the description whatever the number and length of
// the names. Built once per list of names (the formatter keeps the last ones) and then only read,
// so one matcher serves any number of threads at once.
//
// It is an Aho–Corasick automaton over the names read backwards. A name matches only where the
// character after it is not a letter or digit (or the text ends there): every reversed name starts
// with a boundary symbol, which the description supplies at its end and right after each of its
// characters that is not a letter or digit. Inside a name, a character that is not a letter or digit
// is always followed (backwards) by that boundary, in names and descriptions alike, so the pair
// counts as one step and the trie needs one node per code unit of the names at most. Read
// backwards, all names that start at one position end at the same place of the stream, so the
// longest of them is the first name on the state's chain of fall-backs. Two distinct names that
// match at one position differ in length, so "longest" alone decides what the candidate order
// (longest first, then first occurrence) decides.
//
// The trie is stored level by level, each node's children in one sorted range: 14 bytes per node,
// so at most 14 bytes per code unit of the names, and building it needs little more. Stepping
// through fall-backs stays amortised linear in the description.
class DescriptionNameMatcher {
public:
    // Blank names are left out. Throws std::length_error for names of more than 2^32 code units in
    // all, which no catalog comes near. Keeps nothing of `names`.
    explicit DescriptionNameMatcher(const QList<QString>& names);

    // True when no name can match.
    bool IsEmpty() const { return m_isEmpty; }

    // One match per position that begins a whole-word mention: the position and the length of the
    // longest name found there (the text there is that name), in order of decreasing position.
    struct Match {
        qsizetype Position;
        qsizetype Length;
    };
    std::vector<Match> MatchesBackwards(QStringView text) const;

    // The heap bytes that the automaton holds.
    std::size_t MemoryBytes() const;

    // Letters and decimal digits (Unicode categories Lu, Ll, Lt, Lm, Lo, Nd, per UTF-16 code unit)
    // make words; everything else (spaces, punctuation, apostrophes, symbols, marks, letter-like
    // numbers, surrogate halves) is a boundary.
    static bool IsWordCharacter(QChar c)
    {
        // ASCII without the category table, which is a call into QtCore: in ASCII only the letters
        // (Lu, Ll) and digits (Nd) are in these categories.
        const char16_t u = c.unicode();
        if (u < 0x80)
            return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
        switch (c.category()) {
        case QChar::Letter_Uppercase:
        case QChar::Letter_Lowercase:
        case QChar::Letter_Titlecase:
        case QChar::Letter_Modifier:
        case QChar::Letter_Other:
        case QChar::Number_DecimalDigit:
            return true;
        default:
            return false;
        }
    }

private:
    std::uint32_t Child(std::uint32_t node, char16_t symbol) const;
    std::uint32_t Step(std::uint32_t state, char16_t symbol, bool isWord) const;
    void Build(const QList<QString>& names, std::size_t codeUnits);
    void ShrinkIfMostlyUnused();
    void Link();

    bool m_isEmpty = true;
    // Node 0 is "no name in reach" (inside a word that no name ends in); node 1 the boundary that
    // every reversed name begins with; the rest level by level. The children of node n are the
    // nodes m_firstChild[n] up to m_firstChild[n + 1], sorted by the code unit that leads to them.
    std::vector<std::uint32_t> m_firstChild;
    std::vector<char16_t> m_symbol;
    std::vector<std::uint32_t> m_fallback;
    std::vector<std::uint32_t> m_longest; // the length of the longest name on the chain, or 0
};

} // namespace Quenmark
