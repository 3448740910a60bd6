#pragma once

#include <QString>

#include <optional>

namespace Quenmark {

// How an install or uninstall ended. Error is the sentence for the user, present exactly when
// Success is false.
struct InstallOutcome {
    bool Success = false;
    std::optional<QString> Error;
    bool operator==(const InstallOutcome&) const = default;

    static InstallOutcome Succeeded() { return {true, std::nullopt}; }
    static InstallOutcome Failed(QString message) { return {false, std::move(message)}; }
};

} // namespace Quenmark
