#pragma once

#include <QString>
#include <QStringView>

#include <stdexcept>

namespace Quenmark {

// An unexpected failure of the file system that a service passes on (a folder of ours that cannot
// be created): its message names the path and the system's reason, so the user sees more than
// "something went wrong". The text is kept as a QString as well, since what() is UTF-8 while a
// Windows path may hold any character.
class FileSystemError : public std::runtime_error {
public:
    explicit FileSystemError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }

    const QString& Message() const { return m_message; }

    // Creates `folder` with any missing parents; otherwise throws with "Could not create the
    // <what> <folder>: <the system's reason>".
    static void CreateFolder(const QString& folder, QStringView what);

private:
    QString m_message;
};

} // namespace Quenmark
