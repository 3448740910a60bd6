/*
 * Measures a transfer's speed from reports of the running byte count, keeping spaced samples in a
 * deque that reaches back about one window. m_latest always holds the newest report, even one too
 * close to the last sample to be kept. The speed is the count gained from the oldest kept sample
 * to m_latest over the time between them; SecondsLeft and DownloadingText build on it.
 */
#include "Services/Installing/TransferRate.h"

#include "Services/Installing/ProductInstaller.h"

#include <algorithm>
#include <cmath>

namespace Quenmark {

namespace {

// Samples closer together than this are not kept: a fast download reports thousands of chunks a
// second, and the window's average needs only its ends.
constexpr std::chrono::milliseconds SampleSpacing(100);

} // namespace

TransferRate::TransferRate(std::chrono::milliseconds window, std::chrono::milliseconds settle)
    : m_window(window), m_settle(settle)
{
}

void TransferRate::Add(Clock::time_point now, qint64 count)
{
    // A count or time that goes back drops every sample, so the measurement starts again from this
    // report.
    if (m_latest && (count < m_latest->second || now < m_latest->first)) {
        m_samples.clear();
        m_latest.reset();
    }
    m_latest = {now, count};
    if (m_samples.empty() || now - m_samples.back().first >= SampleSpacing)
        m_samples.emplace_back(now, count);
    // The oldest sample kept is the last one at or before the window's start.
    while (m_samples.size() >= 2 && m_samples[1].first <= now - m_window)
        m_samples.pop_front();
}

std::optional<double> TransferRate::BytesPerSecond() const
{
    if (!m_latest || m_samples.empty())
        return std::nullopt;
    const auto& [since, base] = m_samples.front();
    const auto span = m_latest->first - since;
    // Checking the span's sign avoids dividing by zero. With settle 1 s, samples spanning 0.6 s
    // give no speed.
    if (span < m_settle || span.count() <= 0)
        return std::nullopt;
    // For example, oldest sample 0 bytes at 0 s and latest 20 MB at 2 s gives 10 MB/s.
    return double(m_latest->second - base) / std::chrono::duration<double>(span).count();
}

std::optional<double> TransferRate::SecondsLeft(qint64 total) const
{
    const std::optional<double> speed = BytesPerSecond();
    if (!speed || *speed <= 0 || total <= 0 || !m_latest || m_latest->second >= total)
        return std::nullopt;
    // For example, a 100 MB total, 40 MB arrived and 10 MB/s give 6 s.
    return double(total - m_latest->second) / *speed;
}

QString TransferRate::FormatSpeed(double bytesPerSecond)
{
    return ProductInstaller::FormatBytes(qint64(std::llround(bytesPerSecond))) + QStringLiteral("/s");
}

QString TransferRate::FormatTimeLeft(double seconds)
{
    seconds = std::clamp(seconds, 0.0, 1e12); // a speed near zero must not overflow the rounding
    const auto about = [](double value, const char* unit) {
        // The floor of 1 shows 0.2 s as "about 1 s left".
        return QStringLiteral("about %1 %2 left").arg(std::max<qint64>(1, std::llround(value))).arg(QLatin1String(unit));
    };
    // The unit follows the rounded value: 59.6 s rounds to 60, so it shows as "about 1 min left".
    if (std::llround(seconds) < 60)
        return about(seconds, "s");
    if (std::llround(seconds / 60) < 60)
        return about(seconds / 60, "min");
    return about(seconds / 3600, "h");
}

QString TransferRate::DownloadingText(qint64 count, qint64 total) const
{
    QString text = QStringLiteral("Downloading\u2026 ") + ProductInstaller::FormatBytes(count) + QStringLiteral(" / ") +
                   ProductInstaller::FormatBytes(total);
    if (const std::optional<double> speed = BytesPerSecond()) {
        text += QStringLiteral(" \u00B7 ") + FormatSpeed(*speed);
        if (const std::optional<double> left = SecondsLeft(total))
            text += QStringLiteral(" \u00B7 ") + FormatTimeLeft(*left);
    }
    return text;
}

} // namespace Quenmark
