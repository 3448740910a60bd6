#pragma once

#include "Services/Installing/AuthenticodeVerifier.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

namespace Quenmark {

// What `QuenmarkArtifact FILE [FILE...]` prints: for each file its catalog artifact record as one
// JSON line ({"file", "bytes", "sha256", "signed"}), then the signature verdict as the program
// shows it: "ok" or the verifier's message. A file that cannot be read gets one line naming it
// and the reason instead. Every line goes through the console's line writer, so a file name's
// control characters never reach the terminal (in the record they are JSON escapes). The result
// is the exit code: 0 when every file passed, else 1.
int WriteArtifactReport(const QStringList& files, const AuthenticodeVerifier& verifier, QTextStream& out);

} // namespace Quenmark
