#pragma once

#include <QException>

namespace Quenmark {

// Thrown when the caller's stop token fires. It is not a failure: it ends the work quietly, and a
// QFuture carries it across threads.
class OperationCanceled : public QException {
public:
    void raise() const override { throw *this; }
    OperationCanceled* clone() const override { return new OperationCanceled(*this); }
    const char* what() const noexcept override { return "operation canceled"; }
};

} // namespace Quenmark
