/*
 * Copies a product row's details into one confirmation line when built, then lets only its tick
 * change, signalling real changes.
 */
#include "ViewModels/UpdateAllItem.h"

#include "ViewModels/ProductRowViewModel.h"

namespace Quenmark {

// m_isBreaking is declared before m_warning and m_isSelected, so both read it already set: a
// breaking update gets the note and starts unticked.
UpdateAllItem::UpdateAllItem(const ProductRowViewModel& row, QObject* parent)
    : QObject(parent),
      m_productId(row.ProductId()),
      m_name(row.Name()),
      m_installedVersion(row.InstalledVersion()),
      m_availableVersion(row.AvailableVersion()),
      m_isBreaking(row.Status().SoundChangeIsBreaking),
      m_isSelf(row.IsSelf()),
      m_warning(m_isBreaking ? row.SoundChangeNote() : QString()),
      m_isSelected(!m_isBreaking)
{
}

void UpdateAllItem::SetIsSelected(bool selected)
{
    // An unchanged tick sends no signal.
    if (m_isSelected == selected)
        return;
    m_isSelected = selected;
    emit isSelectedChanged();
}

} // namespace Quenmark
