#pragma once

// Small file and future helpers that many core tests share.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QString>
#include <QThread>

namespace Quenmark::Testing {

// Writes `bytes` to `path` as a whole, creating missing parent folders.
inline void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The whole file, or "<missing>" when it cannot be opened.
inline QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Waits for a future without an event loop; the bound only guards against a hang.
template <typename T>
bool Finishes(const QFuture<T>& future)
{
    for (int i = 0; i < 3000 && !future.isFinished(); ++i)
        QThread::msleep(10);
    return future.isFinished();
}

} // namespace Quenmark::Testing
