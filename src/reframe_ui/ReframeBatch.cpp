/*
 * Turns a multi-selection and one snapshot of the editor into export jobs, and works out what the
 * queue panel shows of them. The snapshot is taken once, then each selected item is looked up in
 * the project and given its trim, output name, crops and audio choice. Names handed out along the
 * way are remembered, so the rows of one batch also avoid each other.
 */
#include "reframe_ui/ReframeBatch.h"

#include "platform/base/Uuid.h"

#include <algorithm>
#include <cmath>

namespace dorvik::reframe_batch {

std::string jobDisplayName(const VideoItem& clip, const Subclip* subclip, ReframeAspectPreset aspect) {
    std::string name = clip.fileName;
    if (subclip) {
        name += " \u00b7 ";
        // An empty label counts as a missing one, so the name never ends in a bare separator.
        name += subclip->label && !subclip->label->empty() ? *subclip->label
                                                           : "subclip " + std::to_string(subclip->creationIndex);
    }
    return name + " \u2192 " + std::string(reframe_aspect::label(aspect));
}

// `held` isn't filled here and keeps its default; jobs() copies that field into each input as it
// finds it.
Settings settingsOf(const ReframeViewModel& vm, const std::filesystem::path& folder,
                    std::map<std::string, ReframeTrim> clipTrims) {
    Settings s;
    s.folder = folder;
    s.ownFolder = vm.outputDestinationIsOwn();
    s.aspect = vm.aspectPreset();
    s.crop = vm.crop();
    s.panStart = vm.panStart();
    s.panEnd = vm.panEnd();
    s.includeAudio = vm.includeAudio();
    s.clipTrims = std::move(clipTrims);
    return s;
}

// The selection is a sorted set, so its order also decides which of two rows with equal stems
// keeps the plain name. `taken` comes by value: names added here don't reach the caller's set.
std::vector<ReframeQueueService::Job> jobs(const Project& project, const std::set<ReframeSelectionItem>& selection,
                                           const Settings& settings, std::set<std::filesystem::path> taken,
                                           const FileExists& exists) {
    std::vector<ReframeQueueService::Job> out;
    // A pan needs both keyframes; with only one set, that keyframe is ignored and the live crop is
    // used throughout.
    const bool pans = settings.panStart && settings.panEnd;
    for (const ReframeSelectionItem& item : selection) {
        const auto clipIt = std::find_if(project.videos.begin(), project.videos.end(),
                                         [&](const VideoItem& v) { return v.id == item.videoId; });
        if (clipIt == project.videos.end()) continue;
        const VideoItem& clip = *clipIt;
        const Subclip* subclip = nullptr;
        if (item.subclipId) {
            const auto s = std::find_if(clip.subclips.begin(), clip.subclips.end(),
                                        [&](const Subclip& c) { return c.id == *item.subclipId; });
            if (s != clip.subclips.end()) subclip = &*s;
        }

        ReframeExportService::Input input;
        // A subclip that was not found is null here too, so its row takes the clip's own trim, or
        // leaves both trim fields unset by this code when there is none.
        if (subclip) {
            input.trimInSeconds = subclip->inSeconds;
            input.trimOutSeconds = subclip->outSeconds;
        } else if (const auto own = settings.clipTrims.find(clip.id); own != settings.clipTrims.end()) {
            input.trimInSeconds = own->second.in;
            input.trimOutSeconds = own->second.out;
        }
        const std::string stem = ReframeViewModel::filenameStem(clip, subclip, settings.aspect);
        std::filesystem::path output = settings.folder / (stem + ".mp4");
        // An empty `exists` skips the disk check and leaves `taken` as the only test.
        if (taken.count(output) || (exists && exists(output)))
            output = settings.folder / (stem + "-" + ReframeViewModel::collisionSuffix() + ".mp4");
        // Makes later rows see this name: with two rows of stem "a", the first gets "a.mp4" and
        // the second "a-", a suffix and ".mp4".
        taken.insert(output);

        input.source = clip.sourcePath;
        input.destination = output;
        input.folder = settings.held;
        input.ownFolder = settings.ownFolder;
        input.outputWidth = reframe_aspect::outputWidth(settings.aspect);
        input.outputHeight = reframe_aspect::outputHeight(settings.aspect);
        input.crop = pans ? *settings.panStart : settings.crop;
        if (pans) input.endCrop = settings.panEnd;
        // A clip with no audio codec on record asks for no audio, even when the batch includes it.
        input.includeAudio = settings.includeAudio && clip.audioCodec.has_value();
        input.manualRotationDegrees = clip.manualRotationDegrees;
        input.colorAdjustment = clip.colorAdjustment;

        ReframeQueueService::Job job;
        job.id = newUuidString();
        job.sourceVideoId = clip.id;
        job.displayName = jobDisplayName(clip, subclip, settings.aspect);
        job.aspectPreset = settings.aspect;
        job.input = std::move(input);
        out.push_back(std::move(job));
    }
    return out;
}

// The pointers lead into `queued` and hold only while that vector is unchanged. With 8 jobs
// `first` is 3, so rows 3 to 7 show; the size is compared before subtracting because an unsigned
// difference would wrap for a short queue.
std::vector<const ReframeQueueService::Job*> panelJobs(const std::vector<ReframeQueueService::Job>& queued) {
    std::vector<const ReframeQueueService::Job*> shown;
    const std::size_t first = queued.size() > kPanelRows ? queued.size() - kPanelRows : 0;
    for (std::size_t i = first; i < queued.size(); ++i) shown.push_back(&queued[i]);
    return shown;
}

bool showsClearCompleted(const std::vector<ReframeQueueService::Job>& queued) {
    return std::any_of(queued.begin(), queued.end(), [](const auto& job) { return !job.isActive(); });
}

// Rounds to a whole percent: 0.456 reads "46%", and 0.996 already reads "100%".
QString percentText(double progress) { return QString::asprintf("%.0f%%", progress * 100); }

}  // namespace dorvik::reframe_batch
