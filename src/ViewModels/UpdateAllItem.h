#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace Quenmark {

class ProductRowViewModel;

// One update in the "Update all" confirmation: what it is, whether it is taken along, and, for an
// update that changes how saved projects sound, its warning. Those start unticked: each is taken
// only when the person ticks it. Lives on the user-interface thread.
class UpdateAllItem : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Items belong to the update-all confirmation.")

    Q_PROPERTY(QString ProductId READ ProductId CONSTANT)
    Q_PROPERTY(QString Name READ Name CONSTANT)
    Q_PROPERTY(QString InstalledVersion READ InstalledVersion CONSTANT)
    Q_PROPERTY(QString AvailableVersion READ AvailableVersion CONSTANT)
    Q_PROPERTY(bool IsBreaking READ IsBreaking CONSTANT)
    Q_PROPERTY(bool IsSelf READ IsSelf CONSTANT)
    // The sound-change warning of a breaking update; empty otherwise.
    Q_PROPERTY(QString Warning READ Warning CONSTANT)
    Q_PROPERTY(bool IsSelected READ IsSelected WRITE SetIsSelected NOTIFY isSelectedChanged)

public:
    UpdateAllItem(const ProductRowViewModel& row, QObject* parent);

    const QString& ProductId() const { return m_productId; }
    const QString& Name() const { return m_name; }
    const QString& InstalledVersion() const { return m_installedVersion; }
    const QString& AvailableVersion() const { return m_availableVersion; }
    bool IsBreaking() const { return m_isBreaking; }
    bool IsSelf() const { return m_isSelf; }
    const QString& Warning() const { return m_warning; }
    bool IsSelected() const { return m_isSelected; }
    void SetIsSelected(bool selected);

signals:
    void isSelectedChanged();

private:
    QString m_productId;
    QString m_name;
    QString m_installedVersion;
    QString m_availableVersion;
    bool m_isBreaking = false;
    bool m_isSelf = false;
    QString m_warning;
    bool m_isSelected = false;
};

} // namespace Quenmark
