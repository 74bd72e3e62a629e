#pragma once
// The clip list's rows as the subclip row delegate reads them: the list model, row for row, with each
// subclip row's drawing entry added under the delegate's entry role (plain list: indented under its clip;
// Selected filter and subclips view: a flat entry of its own).
#include "review_ui/SidebarSubclipRowModel.h"

#include <QIdentityProxyModel>

namespace dorvik {

class MixedSidebarListModel;
class ProjectLoadedView;

class SubclipEntryProxyModel : public QIdentityProxyModel {
    Q_OBJECT
public:
    // `entryRole`: the role the delegate asks (SidebarSubclipRowDelegate::EntryRole). `thumbnailFiles` tells what
    // the thumbnails' files are; the rows are read while painting, so it is a memory that makes no file call.
    SubclipEntryProxyModel(ProjectLoadedView& view, MixedSidebarListModel& rows, int entryRole,
                           FileLookup thumbnailFiles, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;

    // The entry of a subclip row; none for a clip row.
    std::optional<sidebar_subclip_row::Entry> entry(int row) const;
    // Rows are indented under their clip only in the plain list.
    sidebar_subclip_row::Style style() const;

private:
    ProjectLoadedView& view_;
    MixedSidebarListModel& rows_;
    int entryRole_;
    FileLookup thumbnailFiles_;
};

}  // namespace dorvik
