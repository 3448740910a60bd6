#pragma once

#include <QString>

#include <optional>

namespace Quenmark {

// The verdict of a check on a file: Message is the sentence for the user, present exactly when
// Success is false.
struct VerificationResult {
    bool Success = false;
    std::optional<QString> Message;
    bool operator==(const VerificationResult&) const = default;

    static VerificationResult Passed() { return {true, std::nullopt}; }
    static VerificationResult Failed(QString message) { return {false, std::move(message)}; }
};

} // namespace Quenmark
