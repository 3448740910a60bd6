/*
 * Holds one music system choice: texts, system name, root path and running flag fixed at
 * construction, and a selection flag that the window can change.
 */
#include "ViewModels/MusicSystemOptionViewModel.h"

namespace Quenmark {

MusicSystemOptionViewModel::MusicSystemOptionViewModel(QString title, QString detail, QString systemName,
                                                       QString rootPath, bool isRunningSystem, QObject* parent)
    : QObject(parent),
      m_title(std::move(title)),
      m_detail(std::move(detail)),
      m_systemName(std::move(systemName)),
      m_rootPath(std::move(rootPath)),
      m_isRunningSystem(isRunningSystem)
{
}

void MusicSystemOptionViewModel::SetIsSelected(bool selected)
{
    // An unchanged value emits nothing, so writing back the same selection ends there.
    if (m_isSelected == selected)
        return;
    m_isSelected = selected;
    emit isSelectedChanged();
}

} // namespace Quenmark
