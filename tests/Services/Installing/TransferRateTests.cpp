// The download's speed and time left: smoothing over the last seconds with times the test passes
// in, and the texts they make.

#include "Services/Installing/TransferRate.h"

#include "Support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Quenmark;
using namespace std::chrono_literals;

namespace {

using Clock = TransferRate::Clock;
const Clock::time_point T0{};

TEST(TransferRate, UnknownUntilASecondHasPassedThenTheWindowsAverage)
{
    TransferRate rate;
    EXPECT_FALSE(rate.BytesPerSecond());
    rate.Add(T0, 0);
    rate.Add(T0 + 500ms, 5'000'000);
    EXPECT_FALSE(rate.BytesPerSecond()); // half a second says little
    EXPECT_FALSE(rate.SecondsLeft(100'000'000));
    rate.Add(T0 + 1s, 10'000'000);
    ASSERT_TRUE(rate.BytesPerSecond());
    EXPECT_DOUBLE_EQ(*rate.BytesPerSecond(), 10'000'000.0);
    EXPECT_DOUBLE_EQ(*rate.SecondsLeft(100'000'000), 9.0);
    EXPECT_FALSE(rate.SecondsLeft(10'000'000)); // reached
    EXPECT_FALSE(rate.SecondsLeft(0));          // total unknown
}

TEST(TransferRate, SmoothsOverTheLastFiveSecondsAndForgetsOlderPace)
{
    TransferRate rate;
    qint64 count = 0;
    // 10 s at 1 MB/s in 50 ms steps, then 10 s at 4 MB/s.
    for (int step = 0; step <= 200; ++step) {
        rate.Add(T0 + step * 50ms, count);
        count += 50'000;
    }
    EXPECT_NEAR(*rate.BytesPerSecond(), 1'000'000.0, 1'000.0);
    count -= 50'000;
    Clock::time_point now = T0 + 10s;
    // A burst is smoothed: one second of 4 MB/s moves a five-second average only part of the way.
    for (int step = 1; step <= 20; ++step)
        rate.Add(now + step * 50ms, count += 200'000);
    EXPECT_GT(*rate.BytesPerSecond(), 1'400'000.0);
    EXPECT_LT(*rate.BytesPerSecond(), 2'000'000.0);
    now += 1s;
    for (int step = 1; step <= 180; ++step)
        rate.Add(now + step * 50ms, count += 200'000);
    EXPECT_NEAR(*rate.BytesPerSecond(), 4'000'000.0, 90'000.0);
}

TEST(TransferRate, ACountThatGoesBackStartsAfresh)
{
    TransferRate rate;
    rate.Add(T0, 0);
    rate.Add(T0 + 2s, 2'000'000);
    ASSERT_TRUE(rate.BytesPerSecond());
    rate.Add(T0 + 3s, 0); // the file was started again from the first byte
    EXPECT_FALSE(rate.BytesPerSecond());
    rate.Add(T0 + 5s, 4'000'000);
    EXPECT_DOUBLE_EQ(*rate.BytesPerSecond(), 2'000'000.0);
    // A stall: the pace drops to nothing, and no time left is guessed.
    TransferRate stalled;
    stalled.Add(T0, 1000);
    stalled.Add(T0 + 3s, 1000);
    EXPECT_DOUBLE_EQ(*stalled.BytesPerSecond(), 0.0);
    EXPECT_FALSE(stalled.SecondsLeft(5000));
}

TEST(TransferRate, TimeLeftAndSpeedTexts)
{
    const std::pair<double, const char*> times[] = {
        {0.2, "about 1 s left"},     {1.4, "about 1 s left"},      {40, "about 40 s left"},
        {59.4, "about 59 s left"},   {59.5, "about 1 min left"},   {89, "about 1 min left"},
        {90, "about 2 min left"},    {180, "about 3 min left"},    {3569, "about 59 min left"},
        {3570, "about 1 h left"},    {5399, "about 1 h left"},     {5400, "about 2 h left"},
        {1e300, "about 277777778 h left"},
    };
    for (const auto& [seconds, text] : times)
        EXPECT_EQ(TransferRate::FormatTimeLeft(seconds), QString::fromUtf8(text)) << seconds;
    EXPECT_EQ(TransferRate::FormatSpeed(11'000'000), "11.0 MB/s");
    EXPECT_EQ(TransferRate::FormatSpeed(850'400.4), "850 KB/s");
    EXPECT_EQ(TransferRate::FormatSpeed(0), "0 KB/s");
}

TEST(TransferRate, DownloadingTextStartsWithTheSizesAndAddsWhatIsKnown)
{
    TransferRate rate;
    rate.Add(T0, 0);
    rate.Add(T0 + 100ms, 33'000);
    EXPECT_EQ(rate.DownloadingText(33'000, 201'000), "Downloading\u2026 33 KB / 201 KB");
    TransferRate known;
    known.Add(T0, 109'000'000);
    known.Add(T0 + 1s, 120'000'000);
    EXPECT_EQ(known.DownloadingText(120'000'000, 1'200'000'000),
              "Downloading\u2026 120.0 MB / 1.2 GB \u00B7 11.0 MB/s \u00B7 about 2 min left");
    EXPECT_EQ(known.DownloadingText(120'000'000, 120'000'000), "Downloading\u2026 120.0 MB / 120.0 MB \u00B7 11.0 MB/s");
}

} // namespace
