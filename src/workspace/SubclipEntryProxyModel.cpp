/*
 * Adds a drawing entry to the subclip rows of the clip list and passes everything else through.
 * Each entry is built afresh when the delegate asks, from the list row, the current selection and
 * the view's filters, so nothing is cached here that could go stale.
 */
#include "workspace/SubclipEntryProxyModel.h"

#include "store/ProjectStore.h"
#include "workspace/MixedSidebarListModel.h"
#include "workspace/ProjectLoadedView.h"

#include <utility>

namespace dorvik {

namespace row = sidebar_subclip_row;

SubclipEntryProxyModel::SubclipEntryProxyModel(ProjectLoadedView& view, MixedSidebarListModel& rows, int entryRole,
                                               FileLookup thumbnailFiles, QObject* parent)
    : QIdentityProxyModel(parent), view_(view), rows_(rows), entryRole_(entryRole),
      thumbnailFiles_(std::move(thumbnailFiles)) {
    setSourceModel(&rows);
}

row::Style SubclipEntryProxyModel::style() const {
    const ReviewState& state = view_.reviewState();
    return state.subclipsView() || state.selectedOnly() ? row::Style::flat : row::Style::inlineUnderParent;
}

std::optional<row::Entry> SubclipEntryProxyModel::entry(int r) const {
    if (r < 0 || r >= rows_.rowCount()) return std::nullopt;
    const MixedSidebarRow& listRow = rows_.rowAt(r);
    if (!listRow.isSubclip()) return std::nullopt;
    const VideoItem& parent = *listRow.video;
    const Subclip& subclip = *listRow.subclip;
    row::EntryState state;
    // The clip must match as well as the subclip id: an active subclip is drawn selected only
    // under the clip that is selected.
    state.isSelected =
        view_.selection().activeSubclipId() == subclip.id && view_.reviewState().selectedVideoId() == parent.id;
    state.inMultiSelection = view_.selection().multiSelectedSubclipIds().contains(subclip.id);
    state.deletable = true;
    return row::makeEntry(view_.store().project(), parent, subclip, style(), state, thumbnailFiles_);
}

QVariant SubclipEntryProxyModel::data(const QModelIndex& index, int role) const {
    if (role != entryRole_) return QIdentityProxyModel::data(index, role);
    // Proxy rows equal source rows, so the row number serves for rows_ directly. A clip row or an
    // invalid index (row -1) gives an empty QVariant.
    if (auto e = entry(index.row())) return QVariant::fromValue(*e);
    return {};
}

}  // namespace dorvik
