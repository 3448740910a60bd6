/*
 * Sink hands out a callback that appends each report under m_mutex. All copies the list under the
 * same lock, and Messages and Milestones filter that copy without holding it. The callback
 * captures this, so the recorder must outlive every sink it gave out.
 */
#pragma once

// Collects an installer operation's progress reports, from whatever thread makes them.

#include "Services/Installing/InstallProgress.h"

#include <mutex>
#include <vector>

namespace Quenmark::Testing {

class ProgressRecorder {
public:
    ProgressSink Sink()
    {
        return [this](const InstallProgress& progress) {
            std::lock_guard lock(m_mutex);
            m_reports.push_back(progress);
        };
    }
    std::vector<InstallProgress> All() const
    {
        std::lock_guard lock(m_mutex);
        return m_reports;
    }
    std::vector<QString> Messages() const
    {
        std::vector<QString> messages;
        for (const InstallProgress& report : All())
            messages.push_back(report.Message);
        return messages;
    }
    // The messages without the per-chunk download lines.
    std::vector<QString> Milestones() const
    {
        std::vector<QString> messages;
        // Drops only the messages that begin with "Downloading", an ellipsis and a space; every
        // other report keeps its order.
        for (const InstallProgress& report : All())
            if (!report.Message.startsWith(QStringLiteral("Downloading\u2026 ")))
                messages.push_back(report.Message);
        return messages;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<InstallProgress> m_reports;
};

} // namespace Quenmark::Testing
