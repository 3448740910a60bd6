#pragma once

#include <QString>
#include <QtGlobal>

#include <chrono>
#include <deque>
#include <optional>
#include <utility>

namespace Quenmark {

// The speed of a transfer, smoothed over its last few seconds, and the time left at that speed.
// Fed with the running byte count and the time it was reached; the caller owns the clock, so tests
// pass their own times. Not thread-safe: one per transfer.
class TransferRate {
public:
    using Clock = std::chrono::steady_clock;

    // The speed is averaged over about `window`, and known once the samples span `settle` (a
    // speed from the first fraction of a second says more about the connection's start than its pace).
    explicit TransferRate(std::chrono::milliseconds window = std::chrono::seconds(5),
                          std::chrono::milliseconds settle = std::chrono::seconds(1));

    // `count` bytes have arrived in all by `now` (times never go back; a count that does starts the
    // measurement afresh).
    void Add(Clock::time_point now, qint64 count);

    // Bytes per second over the window; nothing while unknown.
    std::optional<double> BytesPerSecond() const;
    // Seconds until `total` at that speed; nothing while the speed is unknown or zero, or when the
    // total is unknown (0 or less) or already reached.
    std::optional<double> SecondsLeft(qint64 total) const;

    // "11.0 MB/s", "850 KB/s": FormatBytes of the speed per second.
    static QString FormatSpeed(double bytesPerSecond);
    // "about 40 s left", "about 3 min left", "about 2 h left": rounded to the nearest whole unit, at
    // least 1; 60 s is "about 1 min", 60 min "about 1 h".
    static QString FormatTimeLeft(double seconds);
    // "Downloading… 120.0 MB / 1.2 GB", then " · 11.0 MB/s" and " · about 1 min left" where known.
    QString DownloadingText(qint64 count, qint64 total) const;

private:
    std::chrono::milliseconds m_window;
    std::chrono::milliseconds m_settle;
    std::deque<std::pair<Clock::time_point, qint64>> m_samples; // at least a tenth of a second apart
    std::optional<std::pair<Clock::time_point, qint64>> m_latest;
};

} // namespace Quenmark
