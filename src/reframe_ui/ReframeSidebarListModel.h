#pragma once
// The reframe clip sidebar's rows as an item model over the store's project: the clips the filter shows, each
// followed by its subclips, shared with the project rather than copied. It follows the store: when rows come,
// go or move it resets, otherwise it reports just the rows whose content changed. It reports just the rows
// whose highlight changed when the open row or the multi-selection moves.
#include "reframe_ui/ReframeSidebarModel.h"

#include <QAbstractListModel>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace dorvik {

class ProjectStore;

class ReframeSidebarListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ReframeSidebarListModel(ProjectStore& store, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    // The display role: the clip's file name or the subclip's name.
    QVariant data(const QModelIndex& index, int role) const override;

    const std::vector<reframe_sidebar::Row>& rows() const { return rows_; }
    const reframe_sidebar::Row& rowAt(int row) const { return rows_.at(std::size_t(row)); }
    // A divider follows each clip's last row.
    bool endsClip(int row) const;
    // The model row of a sidebar item, or -1.
    int rowOf(const ReframeSelectionItem& item) const;
    std::size_t clipCount() const { return clipCount_; }
    // Where the project keeps its thumbnails.
    const std::filesystem::path& cacheFolder() const { return cacheFolder_; }

    reframe_sidebar::Filter filter() const { return filter_; }
    void setFilter(reframe_sidebar::Filter filter);

    void setMarks(const std::optional<std::string>& selectedVideoId, const std::optional<std::string>& activeSubclipId,
                  const std::set<ReframeSelectionItem>& multiSelection);
    reframe_sidebar::Highlight highlight(int row) const;

private:
    void reload();
    void touch(const std::optional<std::string>& videoId, const std::optional<std::string>& subclipId);
    void touchRow(int row);

    ProjectStore& store_;
    reframe_sidebar::Filter filter_ = reframe_sidebar::Filter::all;
    std::vector<reframe_sidebar::Row> rows_;
    std::unordered_map<std::string, int> clipRows_;  // clip id → its row
    std::size_t clipCount_ = 0;
    std::filesystem::path cacheFolder_;
    std::optional<std::string> selectedVideoId_;
    std::optional<std::string> activeSubclipId_;
    std::set<ReframeSelectionItem> multi_;
};

}  // namespace dorvik
