/*
 * Runs the reframe screen on top of the view model, which holds the settings, and the session,
 * which holds the multi-selection, the crop per aspect and the trim per clip. Nothing is shown
 * until start. From then on a change of project or selected clip reaches refreshShownClip, which
 * stores the old clip's trim, restores the new one's and loads the player; the size measured there
 * then leads to a check of the crop. Work that waits in the background looks again on its return
 * whether the model, the clip or the picked folder is still the same.
 */
#include "reframe_ui/ReframeWorkspaceModel.h"

#include "app/UnreadablePresetsNotice.h"
#include "platform/Background.h"
#include "platform/base/FileError.h"
#include "platform/base/Uuid.h"
#include "reframe/ReframePreferences.h"
#include "reframe/ReframeQueueService.h"
#include "reframe_ui/ReframeBatch.h"
#include "reframe_ui/ReframeSidebarModel.h"
#include "review/ReviewState.h"
#include "store/OwnFolder.h"
#include "store/ProjectStore.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <system_error>

namespace dorvik {

namespace reframe_workspace {

// A selected id wins even when that clip is rejected; an id not in the project falls through to
// the next choices. Null comes back only without a project or without clips. The pointer leads
// into the project's list, so callers copy the clip before doing anything that may change the
// project.
const VideoItem* shownClip(const Project* project, const std::optional<std::string>& selectedVideoId) {
    if (!project) return nullptr;
    const auto& videos = project->videos;
    auto first = [&](auto predicate) -> const VideoItem* {
        const auto it = std::find_if(videos.begin(), videos.end(), predicate);
        return it == videos.end() ? nullptr : &*it;
    };
    if (selectedVideoId) {
        if (const VideoItem* v = videos.find(*selectedVideoId)) return v;
    }
    if (const VideoItem* v = first([](const VideoItem& c) { return c.selectedForExport && !c.rejected; })) return v;
    if (const VideoItem* v = first([](const VideoItem& c) { return !c.subclips.empty() && !c.rejected; })) return v;
    if (const VideoItem* v = first([](const VideoItem& c) { return !c.rejected; })) return v;
    return videos.empty() ? nullptr : &videos.front();
}

// The order is what a range click counts along: each clip, then its subclips by creation index. No
// sidebar filter is applied here.
std::vector<ReframeSelectionItem> selectableRows(const Project* project) {
    std::vector<ReframeSelectionItem> rows;
    if (!project) return rows;
    for (const VideoItem& clip : project->videos) {
        rows.push_back({clip.id, std::nullopt});
        for (const Subclip* s : reframe_sidebar::orderedSubclips(clip)) rows.push_back({clip.id, s->id});
    }
    return rows;
}

bool cropFits(const NormalizedRect& c, ReframeAspectPreset aspect, QSizeF displayed) {
    // Written as a negated "all hold", so a NaN in the rectangle fails as well. The 1.001 leaves
    // room for rounding at the right and bottom edges.
    if (!(c.x >= 0 && c.y >= 0 && c.width >= 0.05 && c.height >= 0.05 && c.x + c.width <= 1.001 &&
          c.y + c.height <= 1.001))
        return false;
    // Without a measured size the proportions cannot be judged, so a crop within bounds is
    // accepted.
    if (!(displayed.width() > 0) || !(displayed.height() > 0)) return true;
    // The crop is in fractions of the frame, so its shape depends on the frame. A width of 0.3164
    // and full height on 1920x1080 is about 607.5 by 1080, a ratio of 0.5625. Up to 5 percent off
    // the wanted ratio passes.
    const double p = (c.width * displayed.width()) / std::max(c.height * displayed.height(), 0.001);
    const double r = reframe_aspect::aspectRatio(aspect);
    return std::abs(p - r) / r < 0.05;
}

std::optional<NormalizedRect> centredCrop(ReframeAspectPreset aspect, QSizeF displayed) {
    if (!(displayed.width() > 0) || !(displayed.height() > 0)) return std::nullopt;
    // The wanted ratio relative to the frame's own. For 0.5625 on 1920x1080 it is 0.3164: full
    // height, width 0.3164, x 0.3418. At 1 or more the crop takes the full width and the height
    // shrinks to 1/d.
    const double d = reframe_aspect::aspectRatio(aspect) / (displayed.width() / displayed.height());
    const double width = std::min(1.0, d);
    const double height = d >= 1 ? 1 / d : 1.0;
    return NormalizedRect{(1 - width) / 2, (1 - height) / 2, width, height};
}

QString formatTime(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) return QStringLiteral("0:00.00");
    const int minutes = static_cast<int>(seconds / 60);
    // The seconds are padded to five characters with the point, so 65.5 reads "1:05.50".
    return QString::asprintf("%d:%05.2f", minutes, std::fmod(seconds, 60.0));
}

// An empty or reversed window still has a small positive span, which keeps the upper bound in
// clamp above its lower bound of 0.
double ScrubWindow::span() const { return std::max(hi - lo, 0.001); }

double ScrubWindow::clamp(double relative) const { return std::max(std::min(relative, span()), 0.0); }

// The window is in seconds of the whole clip. The player's duration is preferred, the stored one
// used until it is known. A subclip is cut to the clip: 12 to 20 in a clip of 15 seconds gives 12
// to 15. An id that is not one of this clip's subclips gives the whole clip.
ScrubWindow scrubWindow(const VideoItem& clip, const std::optional<std::string>& activeSubclipId, double duration) {
    const double length = duration > 0 ? duration : clip.durationSeconds;
    if (activeSubclipId) {
        for (const Subclip& s : clip.subclips) {
            if (s.id == *activeSubclipId) return {std::max(s.inSeconds, 0.0), std::min(s.outSeconds, length)};
        }
    }
    return {0, length};
}

QSizeF displaySize(double naturalWidth, double naturalHeight, const std::pair<double, double>& transformed,
                   std::optional<int64_t> manualRotationDegrees) {
    if (!manualRotationDegrees) return {transformed.first, transformed.second};
    // The remainder keeps the sign in C++, so 360 is added and the remainder taken again: -90
    // becomes 270, which swaps the sides.
    const int64_t r = ((*manualRotationDegrees % 360) + 360) % 360;
    if (r == 90 || r == 270) return {naturalHeight, naturalWidth};
    return {naturalWidth, naturalHeight};
}

// An in point within 0.05 seconds of the start means no trim there, so it is stored as none. An
// out at or before the new in is dropped, not moved: with out at 6, marking in at 8 leaves only
// the in.
void trimInHere(ReframeViewModel& vm, double currentTime, double duration) {
    const double t = std::max(std::min(currentTime, duration), 0.0);
    if (t <= 0.05)
        vm.trimIn.set(std::nullopt);
    else
        vm.trimIn.set(t);
    if (vm.trimOut() && *vm.trimOut() <= t) vm.trimOut.set(std::nullopt);
}

// The mirror of trimInHere: an out within 0.05 seconds of the end is stored as none, and an in at
// or after the new out is dropped.
void trimOutHere(ReframeViewModel& vm, double currentTime, double duration) {
    const double t = std::max(std::min(currentTime, duration), 0.0);
    if (t >= duration - 0.05)
        vm.trimOut.set(std::nullopt);
    else
        vm.trimOut.set(t);
    if (vm.trimIn() && *vm.trimIn() >= t) vm.trimIn.set(std::nullopt);
}

QString panStateText(bool hasStart, bool hasEnd) {
    if (hasStart && hasEnd) return QStringLiteral("start \u2192 end");
    if (hasStart) return QStringLiteral("start saved");
    if (hasEnd) return QStringLiteral("end saved");
    return QStringLiteral("static");
}

QString defaultPresetName(ReframeAspectPreset aspect) {
    return QStringLiteral("Reframe ") + QString::fromUtf8(reframe_aspect::label(aspect).data(),
                                                          static_cast<int>(reframe_aspect::label(aspect).size()));
}

// Keeps aspect, crop and audio choice only; pan keys, trim and destination are not part of a
// preset. The list is stored as a whole, so it is loaded, extended and written back.
ReframePreset savePreset(const ReframeViewModel& vm, const std::string& name, ReframePreferences& preferences) {
    ReframePreset preset;
    preset.id = newUuidString();
    preset.name = name.empty() ? "Reframe preset" : name;
    preset.aspectPreset = vm.aspectPreset();
    preset.crop = vm.crop();
    preset.audioIncluded = vm.includeAudio();
    preset.createdAt = std::chrono::system_clock::now();
    std::vector<ReframePreset> presets = preferences.loadPresets();
    const auto same = std::find_if(presets.begin(), presets.end(), [&](const ReframePreset& p) { return p.id == preset.id; });
    if (same != presets.end())
        *same = preset;
    else
        presets.push_back(preset);
    preferences.savePresets(presets);
    return preset;
}

QString saveDialogText(ReframePreferences& preferences) {
    QString text = QStringLiteral("Choose a name for this preset.");
    preferences.loadPresets();  // a stored list that cannot be read is kept aside now, before it is told
    if (const auto unreadable = preferences.takeUnreadable())
        text += QStringLiteral("\n\n") + QString::fromStdString(unreadablePresetsNotice("reframe", *unreadable));
    return text;
}

}  // namespace reframe_workspace

namespace rw = reframe_workspace;

namespace {
// The guarded pointer is held by value, so a store that is already gone is noticed here and
// nothing is written.
QCoro::Task<> backUp(QPointer<ProjectStore> store) {
    if (store) co_await store->backupNow();
}
}  // namespace

ReframeWorkspaceModel::ReframeWorkspaceModel(ReframeViewModel& vm, ReframeSession& session, ReviewState& review,
                                             ProjectStore& store, ReframePlayer& player, QObject* parent)
    : ObservedState(parent), vm_(vm), session_(session), review_(review), store_(store), player_(player) {
    connect(&store_, &ProjectStore::projectChanged, this, &ReframeWorkspaceModel::refreshShownClip);
    connect(&review_, &ReviewState::selectedVideoIdChanged, this, &ReframeWorkspaceModel::refreshShownClip);
}

ReframeWorkspaceModel::~ReframeWorkspaceModel() {
    // The trim goes into the session so that it can be restored later. The destructor still uses
    // vm_ and session_, so both have to outlive this model.
    keepClipTrim();
    // A held folder keeps its drive busy: the screen lets go of the one the user picked.
    vm_.pickedFolder = OpenFolder();
}

const Project* ReframeWorkspaceModel::project() const { return store_.project(); }

const VideoItem* ReframeWorkspaceModel::currentVideo() const {
    return rw::shownClip(store_.project(), review_.selectedVideoId());
}

bool ReframeWorkspaceModel::hasAudio() const {
    const VideoItem* clip = currentVideo();
    return clip && clip->audioCodec.has_value();
}

void ReframeWorkspaceModel::start() {
    started_ = true;
    // A folder picked on an earlier visit was let go when that screen closed: it is not rendered into by its path.
    if (vm_.outputDestinationFolder() && !vm_.outputDestinationIsOwn() && !vm_.pickedFolder)
        vm_.outputDestinationFolder.set(std::nullopt);
    // With no clip yet, appear is left to refreshShownClip, which calls it once a clip turns up.
    if (currentVideo()) appear();
}

void ReframeWorkspaceModel::appear() {
    const VideoItem* clip = currentVideo();
    if (!clip) return;
    appeared_ = true;
    // Done once for each model: the aspect the view model still had from before is replaced on the
    // first appearance and then left to the user.
    if (!didApplyDefaultAspect_) {
        vm_.aspectPreset.set(ReframeAspectPreset::vertical9x16);
        didApplyDefaultAspect_ = true;
    }
    shownId_ = clip->id;
    restoreClipTrim(clip->id);
    // Copied before the setters run, because `clip` points into the project's list and is good
    // only while that list stays as it is.
    const VideoItem shown = *clip;
    vm_.setSourceVideo(shown);
    ensureDefaultFolder();
    loadIntoPlayer(shown);
}

void ReframeWorkspaceModel::refreshShownClip() {
    if (!started_) return;
    const VideoItem* clip = currentVideo();
    if (!appeared_) {
        if (clip) appear();
        return;
    }
    const std::optional<std::string> id = clip ? std::optional(clip->id) : std::nullopt;
    // A change that leaves the same clip shown stops here, so it does not reset the trim, the crop
    // or the open subclip.
    if (id == shownId_) return;
    // Has to run before shownId_ and activeSubclipId change: it files the trim under the old id,
    // and skips it when the trim is that of an open subclip.
    keepClipTrim();
    shownId_ = id;
    // An open subclip belongs to the clip shown before.
    if (activeSubclipId.set(std::nullopt)) player_.clearPlaybackConstraint();
    if (!clip) return;
    restoreClipTrim(clip->id);
    const VideoItem shown = *clip;
    vm_.setSourceVideo(shown);
    loadIntoPlayer(shown);
    // Forgets the size last checked, so checkCrop does not skip the new clip on the grounds of the
    // one before.
    hasAutoCenteredForSize_ = QSizeF(0, 0);
}

void ReframeWorkspaceModel::ensureDefaultFolder() {
    if (vm_.outputDestinationFolder() || !store_.project()) return;
    // The store's path comes first, then the one recorded in the project. With neither there is no
    // folder to put "reframes" in, and the destination stays unset.
    const std::filesystem::path projectFile = store_.filePath().value_or(store_.project()->filePath);
    if (projectFile.empty()) return;
    background::detach(setDefaultFolder(projectFile, store_.projectFolder()), "reframe");
}

QCoro::Task<> ReframeWorkspaceModel::setDefaultFolder(std::filesystem::path projectFile, OpenFolder projectFolder) {
    QPointer<ReframeWorkspaceModel> self(this);
    // The count is noted before the wait; chooseDestination raises it, so a difference afterwards
    // means that the user has picked a folder and this result is dropped.
    const std::uint64_t picks = picks_;
    // A project may come from someone else: its "reframes" is rendered into only when it is a real folder of the
    // project's own (or is yet to be made); otherwise the user picks a destination. It is made only in the project's
    // folder held since the project was opened, while that folder's path still names it: a drive gone leaves nothing
    // made in its bare mount point. Not made, it is still the destination; its renders then fail saying why.
    auto judge = [projectFile, projectFolder] {
        const own_folder::Standing folder = own_folder::inspect(projectFile, "reframes");
        if (folder.usable() && projectFolder.reachable()) {
            try {
                projectFolder.makeBelowNoLinks("reframes");
            } catch (const FileError&) {
            }
        }
        return folder;
    };
    const own_folder::Standing folder = co_await background::run(std::move(judge));
    // A destination chosen meanwhile stands.
    if (!self || picks != picks_ || vm_.outputDestinationFolder()) co_return;
    if (!folder.usable()) {
        // The text is remembered so that a later pick can remove this very message and no other.
        folderNotice_ = linkedDefaultFolderText(*folder.leadsTo).toStdString();
        vm_.errorMessage.set(folderNotice_);
        co_return;
    }
    vm_.outputDestinationFolder.set(folder.folder);
    vm_.outputDestinationIsOwn.set(true);
}

QString ReframeWorkspaceModel::linkedDefaultFolderText(const std::filesystem::path& leadsTo) {
    return QStringLiteral("\u201Creframes\u201D in the project's folder is a link to \u201C%1\u201D. Pick a "
                          "destination.")
        .arg(QString::fromStdString(leadsTo.string()));
}

QCoro::Task<> ReframeWorkspaceModel::chooseDestination(std::filesystem::path folder) {
    QPointer<ReframeWorkspaceModel> self(this);
    // The newest pick wins: an earlier one that finishes opening later finds a different count and
    // changes nothing. A default folder still being worked out is dropped in the same way.
    const std::uint64_t pick = ++picks_;
    auto open = [folder] {
        try {
            return OpenFolder::openFollowingLinks(folder);
        } catch (const FileError&) {
            // An empty folder stands for failure, which is reported after the wait. The
            // destination chosen before then stays in force.
            return OpenFolder();
        }
    };
    OpenFolder opened = co_await background::run(std::move(open));
    if (!self || pick != picks_) co_return;
    // Clears the message only if it is still the notice about the linked default folder; another
    // error shown since then is kept.
    if (folderNotice_ && vm_.errorMessage() == folderNotice_) vm_.errorMessage.set(std::nullopt);
    folderNotice_.reset();
    if (!opened) {
        vm_.errorMessage.set(unopenedFolderText(folder));
        co_return;
    }
    vm_.pickedFolder = std::move(opened);
    vm_.outputDestinationFolder.set(std::move(folder));
    vm_.outputDestinationIsOwn.set(false);
}

std::string ReframeWorkspaceModel::unopenedFolderText(const std::filesystem::path& folder) {
    std::string text = OpenFolder::unreachableReason(folder) + ".";
    // Turns the first letter into a capital, which relies on the reason starting with "t". The
    // index is valid because the full stop makes the text at least one character long.
    text[0] = 'T';
    return text;
}

void ReframeWorkspaceModel::loadIntoPlayer(const VideoItem& clip) {
    const std::filesystem::path source = clip.sourcePath;
    // Loads in full when the clip or its source path differs from what the player has; otherwise
    // the clip is only recomposed. The path is compared too, so a clip whose source has changed is
    // loaded afresh.
    const bool full = !loadedVideoId_ || *loadedVideoId_ != clip.id || player_.loadedPath() != source;
    loadedVideoId_ = clip.id;
    background::detach(loadTask(clip, full), "reframe");
}

// The clip is taken by value, as the task runs on after the caller's copy is gone. loadedVideoId_
// is set before the task starts, because the task compares it with its own clip at the end.
QCoro::Task<> ReframeWorkspaceModel::loadTask(VideoItem clip, bool full) {
    QPointer<ReframeWorkspaceModel> self(this);
    const std::shared_ptr<int> inFlight = loadsInFlight_;
    ++*inFlight;
    // Lowers the count on each way out of the task. It shares ownership of the counter, so this
    // works even when the model has been destroyed during a wait.
    struct Done {
        std::shared_ptr<int> count;
        ~Done() { --*count; }
    } done{inFlight};
    if (full)
        co_await player_.load(clip);
    else
        co_await player_.recompose(clip);
    // player_ is reached through the model, so the model is checked before the player is used
    // again.
    if (!self) co_return;
    const std::optional<QSizeF> size = co_await player_.measure(clip);
    if (!self || !size) co_return;
    // A load of an earlier clip that ends late must not size the clip shown now.
    if (loadedVideoId_ != clip.id) co_return;
    setMeasuredSize(*size);
}

void ReframeWorkspaceModel::setMeasuredSize(QSizeF size) {
    if (!(size.width() > 0) || !(size.height() > 0)) return;
    // The check follows changes of the size: a clip measuring as the last one did keeps the crop unchecked.
    if (displayedSize.set(size)) checkCrop();
}

void ReframeWorkspaceModel::checkCrop() {
    const QSizeF size = displayedSize();
    // One check for each size: once a size has been dealt with, a crop the user moves afterwards
    // is not centred again.
    if (!(size.width() > 0) || !(size.height() > 0) || size == hasAutoCenteredForSize_) return;
    if (!rw::cropFits(vm_.crop(), vm_.aspectPreset(), size)) centreCrop();
    hasAutoCenteredForSize_ = size;
}

void ReframeWorkspaceModel::click(const ReframeSelectionItem& row, ReframeTapModifier modifier) {
    const Project* p = project();
    // Works on copies of clip and subclip, because loadClickedRow changes the selected clip first
    // and the pointers lead into the project.
    auto load = [this, p](const ReframeSelectionItem& r) {
        const VideoItem* clip = p ? p->videos.find(r.videoId) : nullptr;
        if (!clip) return;
        const Subclip* subclip = nullptr;
        for (const Subclip& s : clip->subclips)
            if (r.subclipId && s.id == *r.subclipId) subclip = &s;
        const VideoItem copy = *clip;
        std::optional<Subclip> sub = subclip ? std::optional(*subclip) : std::nullopt;
        loadClickedRow(copy, sub ? &*sub : nullptr);
    };
    switch (modifier) {
        case ReframeTapModifier::replace:
            // A plain click opens the row and empties the multi-selection; the row itself is not
            // put into it.
            session_.selection.set({});
            selectionAnchor.set(row);
            load(row);
            return;
        case ReframeTapModifier::toggle: {
            std::set<ReframeSelectionItem> selection = session_.selection();
            // erase returns 0 when the row was not in the set, and then it is added. The row is
            // not opened, and it becomes the anchor even when it was just removed.
            if (!selection.erase(row)) selection.insert(row);
            session_.selection.set(std::move(selection));
            selectionAnchor.set(row);
            return;
        }
        case ReframeTapModifier::range: {
            const std::vector<ReframeSelectionItem> rows = rw::selectableRows(p);
            auto position = [&rows](const ReframeSelectionItem& r) -> std::optional<std::size_t> {
                const auto it = std::find(rows.begin(), rows.end(), r);
                if (it == rows.end()) return std::nullopt;
                return static_cast<std::size_t>(it - rows.begin());
            };
            // A row that is not in the list has no place to count from, so it is selected alone
            // and opened.
            const std::optional<std::size_t> clicked = position(row);
            if (!clicked) {
                session_.selection.set({row});
                selectionAnchor.set(row);
                load(row);
                return;
            }
            // Without an anchor, or with one no longer listed, the range is the clicked row alone.
            // With the anchor at position 1 and a click at 3, rows 1 to 3 are added to the
            // selection. The anchor stays, so the next range click starts from the same row.
            const std::size_t start = position(selectionAnchor().value_or(row)).value_or(*clicked);
            std::set<ReframeSelectionItem> selection = session_.selection();
            for (std::size_t i = std::min(start, *clicked); i <= std::max(start, *clicked); ++i)
                selection.insert(rows[i]);
            session_.selection.set(std::move(selection));
            return;
        }
    }
}

void ReframeWorkspaceModel::loadClickedRow(const VideoItem& clip, const Subclip* subclip) {
    // Comes first so that refreshShownClip can change clips and restore the stored trim. Done
    // after the lines below, that restore would overwrite the subclip's range and close the
    // subclip.
    review_.setSelectedVideoId(clip.id);
    if (subclip) {
        // Must precede the new activeSubclipId, since with a subclip open nothing is kept. Going
        // from one subclip to another therefore leaves the clip's stored trim untouched.
        keepClipTrim();
        activeSubclipId.set(subclip->id);
        vm_.trimIn.set(std::max(subclip->inSeconds, 0.0));
        // The out is at least 0.05 seconds after the in: a subclip from 10 to 10 gets the trim 10
        // to 10.05.
        vm_.trimOut.set(std::max(subclip->outSeconds, subclip->inSeconds + 0.05));
        player_.setPlaybackConstraint(subclip->inSeconds, subclip->outSeconds);
        player_.seek(subclip->inSeconds);
    } else {
        // Leaving a subclip for its whole clip: the clip's own trim comes back, the subclip's range goes.
        if (activeSubclipId.set(std::nullopt)) restoreClipTrim(clip.id);
        player_.clearPlaybackConstraint();
    }
    // setSourceVideo derives a name without a subclip, and is not reached when the clip stays the
    // same, so the name for the clicked row is set here.
    vm_.applyAutoStem(clip, subclip, vm_.aspectPreset());
}

void ReframeWorkspaceModel::setCrop(const NormalizedRect& crop) { vm_.crop.set(crop); }

void ReframeWorkspaceModel::chooseAspect(ReframeAspectPreset aspect) {
    if (aspect != vm_.aspectPreset()) {
        // The crop is filed under the aspect being left, before the switch, so that coming back to
        // that aspect finds it again.
        session_.cropByAspect[vm_.aspectPreset()] = vm_.crop();
        vm_.aspectPreset.set(aspect);
    }
    const auto saved = session_.cropByAspect.find(aspect);
    // A stored crop without width or height is ignored. centreCrop then decides, and leaves the
    // crop as it is while the displayed size is unknown.
    if (saved != session_.cropByAspect.end() && saved->second.width > 0 && saved->second.height > 0)
        vm_.crop.set(saved->second);
    else
        centreCrop();
    // The pan keys were framed for the aspect before, so they do not carry over.
    removePan();
    if (const VideoItem* clip = currentVideo()) {
        const VideoItem shown = *clip;
        vm_.applyAutoStem(shown, activeSubclip(), aspect);
    }
}

void ReframeWorkspaceModel::keepClipTrim() {
    // With a subclip open the trim fields hold the subclip's range; storing that would replace the
    // clip's own trim. Before the first appearance they do not belong to a shown clip yet.
    if (!appeared_ || !shownId_ || activeSubclipId()) return;
    const ReframeTrim trim{vm_.trimIn(), vm_.trimOut()};
    if (trim.in || trim.out)
        session_.trimByClip[*shownId_] = trim;
    else
        session_.trimByClip.erase(*shownId_);
}

void ReframeWorkspaceModel::restoreClipTrim(const std::string& videoId) {
    const auto kept = session_.trimByClip.find(videoId);
    // A clip without an entry gets an empty trim, which also clears what the clip before left in
    // the fields.
    const ReframeTrim trim = kept == session_.trimByClip.end() ? ReframeTrim{} : kept->second;
    vm_.trimIn.set(trim.in);
    vm_.trimOut.set(trim.out);
}

// Looks only in the clip shown now, so an id that is not among its subclips gives null, as does an
// empty id. The pointer leads into the project.
const Subclip* ReframeWorkspaceModel::activeSubclip() const {
    const VideoItem* clip = currentVideo();
    if (!clip || !activeSubclipId() || activeSubclipId()->empty()) return nullptr;
    for (const Subclip& s : clip->subclips)
        if (s.id == *activeSubclipId()) return &s;
    return nullptr;
}

void ReframeWorkspaceModel::centreCrop() {
    if (const auto crop = rw::centredCrop(vm_.aspectPreset(), displayedSize())) vm_.crop.set(*crop);
}

void ReframeWorkspaceModel::resetCropAndPan() {
    centreCrop();
    removePan();
}

// A pan key is a copy of the crop at this moment; moving the crop later does not change it, and
// recalling a key copies it back.
void ReframeWorkspaceModel::setPanStart() { vm_.panStart.set(vm_.crop()); }
void ReframeWorkspaceModel::setPanEnd() { vm_.panEnd.set(vm_.crop()); }
void ReframeWorkspaceModel::recallStart() {
    if (vm_.panStart()) vm_.crop.set(*vm_.panStart());
}
void ReframeWorkspaceModel::recallEnd() {
    if (vm_.panEnd()) vm_.crop.set(*vm_.panEnd());
}
void ReframeWorkspaceModel::removePan() {
    vm_.panStart.set(std::nullopt);
    vm_.panEnd.set(std::nullopt);
}

rw::ScrubWindow ReframeWorkspaceModel::scrubWindow() const {
    const VideoItem* clip = currentVideo();
    if (!clip) return {};
    return rw::scrubWindow(*clip, activeSubclipId(), player_.duration());
}

// The scrub bar counts from the start of its window, the player from the start of the clip. In a
// window of 12 to 20, a player at 14.5 gives 2.5; a time outside is held at the nearer end.
double ReframeWorkspaceModel::scrubCurrentTime() const {
    const rw::ScrubWindow w = scrubWindow();
    return w.clamp(player_.currentTime() - w.lo);
}

// An unset in reads as the start of the window; in scrubDraftOut an unset out reads as its end.
double ReframeWorkspaceModel::scrubDraftIn() const {
    const rw::ScrubWindow w = scrubWindow();
    return w.clamp(vm_.trimIn().value_or(w.lo) - w.lo);
}

double ReframeWorkspaceModel::scrubDraftOut() const {
    const rw::ScrubWindow w = scrubWindow();
    return w.clamp(vm_.trimOut().value_or(w.hi) - w.lo);
}

void ReframeWorkspaceModel::seekRelative(double x) { player_.seek(scrubWindow().lo + x); }

void ReframeWorkspaceModel::dragDraftIn(double x) {
    const rw::ScrubWindow w = scrubWindow();
    // Near the start a whole clip's in becomes none. With a subclip open the value is kept,
    // because the job reads its range from the trim fields and would otherwise lose the subclip's
    // start. The upper bound is max(lo, hi) because std::clamp needs its bounds in order.
    if (!activeSubclipId() && x <= 0.05)
        vm_.trimIn.set(std::nullopt);
    else
        vm_.trimIn.set(std::clamp(w.lo + x, w.lo, std::max(w.lo, w.hi)));
}

void ReframeWorkspaceModel::dragDraftOut(double x) {
    const rw::ScrubWindow w = scrubWindow();
    // The same rule at the other end: in a window of 8 seconds a whole clip's out dragged to 7.96
    // becomes none.
    if (!activeSubclipId() && x >= w.span() - 0.05)
        vm_.trimOut.set(std::nullopt);
    else
        vm_.trimOut.set(std::clamp(w.lo + x, w.lo, std::max(w.lo, w.hi)));
}

void ReframeWorkspaceModel::markIn() {
    const rw::ScrubWindow w = scrubWindow();
    // Clip time, not window time, so the value is stored without adding lo. In a reversed window
    // the outer max makes it lo.
    const double t = std::max(std::min(player_.currentTime(), w.hi), w.lo);
    if (!activeSubclipId() && t <= w.lo + 0.05)
        vm_.trimIn.set(std::nullopt);
    else
        vm_.trimIn.set(t);
    if (vm_.trimOut() && *vm_.trimOut() <= t) vm_.trimOut.set(std::nullopt);
}

void ReframeWorkspaceModel::markOut() {
    const rw::ScrubWindow w = scrubWindow();
    const double t = std::max(std::min(player_.currentTime(), w.hi), w.lo);
    if (!activeSubclipId() && t >= w.hi - 0.05)
        vm_.trimOut.set(std::nullopt);
    else
        vm_.trimOut.set(t);
    // An in at or after the new out is dropped rather than moved, the counterpart of what markIn
    // does with the out.
    if (vm_.trimIn() && *vm_.trimIn() >= t) vm_.trimIn.set(std::nullopt);
}

void ReframeWorkspaceModel::clearTrim() {
    vm_.trimIn.set(std::nullopt);
    vm_.trimOut.set(std::nullopt);
}

void ReframeWorkspaceModel::playPause() { player_.setPlaying(!player_.playing()); }

std::optional<QString> ReframeWorkspaceModel::trimLabel() const {
    if (!vm_.trimIn() && !vm_.trimOut()) return std::nullopt;
    // The times shown count from the start of the window. For a subclip of 12 to 20 with the in at
    // 13 and no out, the label runs from 0:01.00 to 0:08.00.
    const rw::ScrubWindow w = scrubWindow();
    return QStringLiteral("Trim ") + rw::formatTime(vm_.trimIn().value_or(w.lo) - w.lo) + QStringLiteral(" \u2013 ") +
           rw::formatTime(vm_.trimOut().value_or(w.hi) - w.lo);
}

QCoro::Task<> ReframeWorkspaceModel::enqueue(ReframeQueueService& queue) {
    std::optional<Subclip> subclip;
    // Copied out of the project, because the task waits for a backup and the subclip may be gone
    // from the list by then.
    if (const Subclip* active = activeSubclip()) subclip = *active;
    return vm_.enqueue(store_, queue, std::move(subclip));
}

// False means that there was no project or no destination. True says that the selection was handed
// on, also when it gave no job.
bool ReframeWorkspaceModel::applyToSelection(ReframeQueueService& queue) {
    const Project* p = project();
    if (!p) return false;
    if (!vm_.outputDestinationFolder()) {
        vm_.errorMessage.set(kNoFolderText.toStdString());
        return false;
    }
    vm_.errorMessage.set(std::nullopt);
    // The batch takes its trims from the session, so the trim of the clip on screen has to be
    // filed there before the settings are read.
    keepClipTrim();
    reframe_batch::Settings settings =
        reframe_batch::settingsOf(vm_, *vm_.outputDestinationFolder(), session_.trimByClip);
    settings.held = vm_.heldDestination(store_);
    auto exists = [](const std::filesystem::path& path) {
        std::error_code ec;
        return std::filesystem::exists(path, ec);
    };
    // The queue's taken names include those held for single enqueues still writing their backup.
    std::vector<ReframeQueueService::Job> jobs =
        reframe_batch::jobs(*p, session_.selection(), settings, queue.takenDestinations(), exists);
    queue.append(std::move(jobs));
    // The batch is queued first; its backup runs on its own, unawaited.
    background::detach(backUp(QPointer<ProjectStore>(&store_)), "reframe");
    // Cleared only now, because the jobs above are built from the selection.
    session_.selection.set({});
    return true;
}

}  // namespace dorvik
