#include "workspace/MixedSidebarListModel.h"

#include "workspace/ProjectLoadedView.h"

namespace dorvik {

MixedSidebarListModel::MixedSidebarListModel(ProjectLoadedView& view, QObject* parent)
    : QAbstractListModel(parent), view_(view) {
    reload();
}

int MixedSidebarListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant MixedSidebarListModel::data(const QModelIndex&, int) const { return {}; }

QHash<int, QByteArray> MixedSidebarListModel::roleNames() const { return {}; }

const MixedSidebarRow& MixedSidebarListModel::rowAt(int row) const { return rows_.at(std::size_t(row)); }

int MixedSidebarListModel::indexOfRow(const SidebarRowId&) const { return -1; }

void MixedSidebarListModel::reload() {
    beginResetModel();
    rows_ = view_.currentRows();
    endResetModel();
}

void MixedSidebarListModel::refreshSelection() {}

}  // namespace dorvik
