#pragma once
// What a subclip row of the clip sidebar shows and how it answers clicks, apart from the widgets: the two
// drawing styles, the marks, the tap routing, the thumbnail frame and the delete confirmation's texts.
#include "model/Project.h"
#include "review/SubclipThumbnailLocation.h"

#include <QMetaType>
#include <QSizeF>
#include <Qt>

#include <cstdint>
#include <string>
#include <utility>

namespace dorvik::sidebar_subclip_row {

// Indented under the parent clip's row, or an entry of its own among the rows.
enum class Style { inlineUnderParent, flat };
// A click with Ctrl adds or removes the subclip from the multi-selection; with Shift it extends it.
enum class TapModifier { toggle, range };
enum class TapAction { select, toggle, range };

struct StyleMetrics {
    double extraLeadingPadding;
    bool connectorBar;
    double thumbnailMaxSide;
    double titleSize;
    bool parentFileNameLine;
};
StyleMetrics metrics(Style style);

// Shift wins over Ctrl; Alt and Meta are ignored; without a modified-tap handler every click selects.
TapAction tapAction(Qt::KeyboardModifiers modifiers, bool hasModifiedTapHandler);

// "★" repeated `rating` times; empty for 0.
std::string stars(int64_t rating);

// The thumbnail frame: `maxSide` on the image's longer side with its aspect ratio, or 16:9 when there is no
// image or it has an empty size.
QSizeF thumbnailFrame(const QSizeF& imageSize, double maxSide);

// How a row's text column holds the range ("in → out") in a narrow list. `room` is what the row has for
// the thumbnail, the gap after it and the text column; the widths are measured in the range's font: the
// whole range on one line and the longer of its two halves (`rangeParts`). The range stays on one line
// with the thumbnail at its own size, else with the thumbnail shrunk down to kMinThumbnailSide; failing
// that it breaks after the arrow, again first with the thumbnail at its size, then shrunk, and last
// without a thumbnail.
inline constexpr double kMinThumbnailSide = 48;
struct RangeFit {
    double thumbnailMaxSide = 0;  // 0: no thumbnail
    bool twoLines = false;

    friend bool operator==(const RangeFit&, const RangeFit&) = default;
};
RangeFit fitRange(double room, double thumbnailMaxSide, double gap, double wholeWidth, double longerPartWidth);
// The range split after its arrow: "00:01.50 →" and "00:04.00"; the whole text and "" without an arrow.
std::pair<std::string, std::string> rangeParts(const std::string& range);

inline constexpr const char* kSpeechToolTip = "Parent clip is marked as containing speech.";
// Deleting goes through the store's undo like every other subclip edit.
inline constexpr const char* kDeleteToolTip = "Delete this subclip. This can be undone.";
inline constexpr const char* kDeleteMessage = "Delete subclip?";
inline constexpr const char* kDeleteButton = "Delete";
inline constexpr const char* kCancelButton = "Cancel";
inline constexpr const char* kExportMark = "S";
// "Removes "<title>" from the project. The source clip is unaffected."
std::string deleteInformativeText(const std::string& title);

// Everything one row draws, computed once per project change.
struct Entry {
    std::string parentId;
    std::string subclipId;
    Style style = Style::inlineUnderParent;
    std::string title;
    bool hasLabel = false;  // primary colour for a label, secondary for the "Subclip N" form
    std::string parentFileName;
    std::string range;
    std::string stars;
    bool favorite = false;
    bool speech = false;  // the parent clip is marked as holding speech
    bool exportMark = false;
    bool isSelected = false;
    bool inMultiSelection = false;
    bool deletable = false;  // the owner handles deletion
    subclip_thumbnail::Location thumbnail;

    friend bool operator==(const Entry&, const Entry&) = default;
};

struct EntryState {
    bool isSelected = false;
    bool inMultiSelection = false;
    bool deletable = false;
};

// Its thumbnail's files as `lookup` tells (a painter's makes no file call).
Entry makeEntry(const Project* project, const VideoItem& parent, const Subclip& subclip, Style style,
                EntryState state, const FileLookup& lookup = FileIdentity::ofPath);

}  // namespace dorvik::sidebar_subclip_row

// Rows carry their entry in an item model.
Q_DECLARE_METATYPE(dorvik::sidebar_subclip_row::Entry)
