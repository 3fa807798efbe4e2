#pragma once

// The corpus's one source of chance: a seed gives the same documents on every machine, so the
// stream and its draws are computed here rather than by the standard library's distributions,
// whose results differ between implementations.

#include <QList>
#include <QString>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace inkveil::corpus {

class TRandom {
public:
    explicit TRandom(std::uint64_t seed) : FState(seed) {}

    // The next 64 random bits (splitmix64).
    std::uint64_t Next() {
        std::uint64_t z = (FState += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // 0 to count - 1; count > 0.
    int Below(int count) { return int(Next() % std::uint64_t(count)); }
    // low to high, both included.
    int Between(int low, int high) { return low + Below(high - low + 1); }
    // [0, 1).
    double Uniform() { return double(Next() >> 11) * (1.0 / 9007199254740992.0); }
    double Uniform(double low, double high) { return low + (high - low) * Uniform(); }
    // Standard normal (Box-Muller).
    double Normal() {
        const double u = 1.0 - Uniform();
        const double v = Uniform();
        return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v);
    }
    bool Chance(double probability) { return Uniform() < probability; }
    // A digit '0'-'9' as a character.
    QChar Digit() { return QChar(u'0' + Below(10)); }
    QString Digits(int count) {
        QString digits;
        for (int k = 0; k < count; ++k)
            digits += Digit();
        return digits;
    }

    template <class T> const T& Pick(const std::vector<T>& from) {
        return from[std::size_t(Below(int(from.size())))];
    }
    template <class T> const T& Pick(const QList<T>& from) { return from[Below(int(from.size()))]; }
    template <class T> T Pick(std::initializer_list<T> from) {
        return *(from.begin() + Below(int(from.size())));
    }
    // One of the texts.
    QString Pick(std::initializer_list<const char16_t*> from) {
        return QString::fromUtf16(*(from.begin() + Below(int(from.size()))));
    }

    // A stream of its own for one part of the work, so that adding draws to one part leaves
    // what the others draw unchanged.
    TRandom Fork(std::uint64_t salt) { return TRandom(Next() ^ (salt * 0xD6E8FEB86659FD93ULL)); }

private:
    std::uint64_t FState;
};

} // namespace inkveil::corpus
