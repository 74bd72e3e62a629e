#pragma once
// The workspace's clip list as an item model: one row per row of the list mode in force, with roles for
// what the row delegates draw. It follows the window's rows: when they are rebuilt (a project or filter
// change) it resets if rows came, went or moved, and otherwise reports changed data; when the window patches
// rows in place it takes and reports just those. It refreshes only the selection roles when the current
// clip, active subclip or multi-selection changes.
#include "workspace/MixedSidebarRow.h"

#include <QAbstractListModel>

namespace dorvik {

class ProjectLoadedView;

class MixedSidebarListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        RowIdRole = Qt::UserRole + 1,  // QString: "clip-…" or "sub-…"
        IsSubclipRole,                 // bool
        ClipIdRole,                    // QString: the clip, or the subclip's clip
        SubclipIdRole,                 // QString; empty for a clip row
        FileNameRole,                  // QString: the clip's file name
        SubclipLabelRole,              // QString: the label, else "Subclip " + creation index; empty for a clip
        RatingRole,                    // int, of the row's own record
        FavoriteRole,                  // bool, of the row's own record
        SelectedForExportRole,         // bool, of the row's own record
        RejectedRole,                  // bool (the clip's)
        ReviewedRole,                  // bool (the clip's)
        HasSpeechRole,                 // bool (the clip's)
        DurationRole,                  // double seconds: the clip's, or out − in for a subclip
        InSecondsRole,                 // double; subclip rows
        OutSecondsRole,                // double; subclip rows
        CreationIndexRole,             // qlonglong; subclip rows
        IsCurrentRole,                 // bool: the selected clip's row, or the active subclip's row
        InMultiSelectionRole,          // bool
    };

    explicit MixedSidebarListModel(ProjectLoadedView& view, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The row behind a model row; `row` must be in range.
    const MixedSidebarRow& rowAt(int row) const;
    // The model row of a list row, or -1.
    int indexOfRow(const SidebarRowId& id) const;

private:
    void reload();
    void takePatchedRows(int first, int last);
    void refreshSelection();

    ProjectLoadedView& view_;
    std::vector<MixedSidebarRow> rows_;
};

}  // namespace dorvik
