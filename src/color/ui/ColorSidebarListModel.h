#pragma once
// The colour workspace's clip list as an item model: a row per listed clip (not rejected; with the Selects
// filter, only clips or subclips marked for export) followed by a row per subclip of it. Rows refer to the
// store's shared clip records, so listing tens of thousands copies none. sync() brings the rows in step with
// the controller: rows that came, went or moved reset the model; otherwise only the rows whose record,
// focus mark, tick or thumbnail changed are reported, so an edit of one clip touches its row alone. A row's
// thumbnail file is found when the row is first shown, and found again only when its clip changed.
#include "model/ClipList.h"
#include "platform/base/FileIdentity.h"

#include <QAbstractListModel>

#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace dorvik {

class ColorModeController;
struct Subclip;
struct VideoItem;

class ColorSidebarListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        ClipIdRole = Qt::UserRole + 1,  // QString: the clip, or the subclip's clip
        SubclipIdRole,                  // QString; invalid for a clip row
        IsCurrentRole,                  // bool: the focused clip's row (clip rows only)
        IsTickedRole,                   // bool: in the multi-selection
        ThumbnailFileRole,              // QString: the image a clip row shows; empty for none and for subclips
        IsSubclipRole,                  // bool: a subclip's row; cheap, for the row's height
    };

    explicit ColorSidebarListModel(ColorModeController& controller, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void sync();
    bool selectsOnly() const { return selectsOnly_; }
    void setSelectsOnly(bool selectsOnly);
    // The clip's thumbnails were written again: its row finds its file afresh and is reported changed.
    void thumbnailsChanged(const std::string& clipId);
    // Rows are read while painting: `files` is a memory of what the thumbnails' files are, which makes no file
    // call. Until one is given, the file system is asked.
    void setFileLookup(FileLookup files);
    // What the lookup knows changed: every row finds its file afresh.
    void filesChanged();

    // The listed clips (not their subclips).
    int clipCount() const { return int(clips_.size()); }
    // The row of a clip, or of one of its subclips; -1 when not listed.
    int rowOf(const std::string& videoId, const std::optional<std::string>& subclipId = std::nullopt) const;
    // The row's clip and, for a subclip row, its subclip; `row` must be in range.
    const VideoItem& clipAt(int row) const;
    const Subclip* subclipAt(int row) const;

private:
    struct Row {
        int clip;     // into clips_
        int subclip;  // into the clip's subclips; -1 for the clip's own row
    };
    struct Marks {
        std::optional<std::string> focused;
        std::set<std::string> clipIds;
        std::set<std::string> subclipIds;
    };

    std::vector<ClipList::Ptr> listedClips() const;
    // The store's clips now; a list that shares them with the one the rows were listed from compares equal at
    // once, and no clip of it needs reading again.
    ClipList storedClips() const;
    Marks currentMarks() const;
    // The marks' changes, as rows.
    void markChangedRows(Marks marks, std::vector<int>& changed);
    // The row of every listed subclip, indexed on first use: only a tick of a subclip asks for one.
    const std::unordered_map<std::string, int>& subclipRows() const;
    void reset(std::vector<ClipList::Ptr> clips, Marks marks);
    // Reports each run of neighbouring rows in `rows` (sorted, unique) as one change.
    void reportRows(const std::vector<int>& rows);

    ColorModeController& controller_;
    bool selectsOnly_ = false;
    std::vector<ClipList::Ptr> clips_;
    ClipList listedFrom_;  // the store's clips when the rows were last listed
    std::vector<Row> rows_;
    std::vector<int> firstRow_;  // by clip
    std::unordered_map<std::string, int> clipIndex_;
    mutable std::optional<std::unordered_map<std::string, int>> subclipRow_;
    Marks marks_;
    // By clip: the thumbnail file once looked up (an empty string for none).
    mutable std::vector<std::optional<QString>> thumbnails_;
    FileLookup files_ = FileIdentity::ofPath;
};

}  // namespace dorvik
