#pragma once

#include "Services/Installing/InstallStage.h"

#include <QString>

#include <functional>
#include <optional>

namespace Quenmark {

// One progress report. PercentComplete is absent when no percentage is known (an indeterminate
// display); during a download it is neither rounded nor capped, so it passes 100 when the body is
// longer than announced.
struct InstallProgress {
    InstallStage Stage = InstallStage::Downloading;
    std::optional<double> PercentComplete;
    QString Message;
    bool operator==(const InstallProgress&) const = default;
};

// Called from whatever thread the operation runs on, once per report, in order; it must be cheap
// (a download reports after every chunk).
using ProgressSink = std::function<void(const InstallProgress&)>;

// Hands one report to the sink, when there is one.
inline void Report(const ProgressSink& progress, InstallStage stage, std::optional<double> percent, QString message)
{
    if (progress)
        progress(InstallProgress{stage, percent, std::move(message)});
}

} // namespace Quenmark
