#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace Quenmark {

// One macOS installation with music software that plug-ins can be installed into. The window binds
// IsSelected both ways. Nothing creates options on Windows (and on its Linux stand-in): there the
// chooser stays empty and inert.
class MusicSystemOptionViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Options come from the main view model.")
    Q_PROPERTY(bool IsSelected READ IsSelected WRITE SetIsSelected NOTIFY isSelectedChanged)
    Q_PROPERTY(QString Title READ Title CONSTANT)
    Q_PROPERTY(QString Detail READ Detail CONSTANT)

public:
    MusicSystemOptionViewModel(QString title, QString detail, QString systemName, QString rootPath,
                               bool isRunningSystem, QObject* parent = nullptr);

    bool IsSelected() const { return m_isSelected; }
    void SetIsSelected(bool selected);

    const QString& Title() const { return m_title; }
    const QString& Detail() const { return m_detail; }
    // Named in the main view model's TargetSummary.
    const QString& SystemName() const { return m_systemName; }
    // The TargetRoot of an install into this system.
    const QString& RootPath() const { return m_rootPath; }
    // The system running now needs no target.
    bool IsRunningSystem() const { return m_isRunningSystem; }

signals:
    void isSelectedChanged();

private:
    bool m_isSelected = false;
    QString m_title;
    QString m_detail;
    QString m_systemName;
    QString m_rootPath;
    bool m_isRunningSystem = false;
};

} // namespace Quenmark
