#include "transcript_ui/TranscribeAll.h"

#include "import/TranscriptionQueue.h"
#include "speech/TranscriptSidecarStore.h"
#include "store/ClipFileResolver.h"
#include "store/ProjectStore.h"

#include <memory>
#include <system_error>
#include <unordered_map>

namespace dorvik::transcribe_all {
namespace {

QString clips(std::size_t count) { return count == 1 ? QStringLiteral(" clip") : QStringLiteral(" clips"); }

bool needsTranscription(const Project& project, const VideoItem& clip, const ClipFile& file, const SourceExists& exists,
                        const TranscriptLoads& loads) {
    if (clip.rejected || clip.hasSpeech != true) return false;
    // A file the resolver refuses as not the clip's own is no media of it: its job would fail at once.
    const std::optional<std::filesystem::path> media = file(clip);
    if (!media || !exists(*media)) return false;
    // A transcript counts while the screen would show it, by the clip's id: a recorded one whose sidecar went with
    // the cache or is refused does not, and one whose record an undo took back does (a job would write over it).
    return !loads(project, clip);
}

}  // namespace

bool transcriptLoads(const Project& project, const VideoItem& clip) {
    return TranscriptSidecarStore::loads(clip.id, project);
}

ClipFile resolvedFiles(const Project& project, const ClipFileResolver& resolver) {
    auto files = std::make_shared<std::unordered_map<std::string, std::filesystem::path>>();
    for (const VideoItem& clip : project.videos)
        if (const ClipFiles resolved = resolver.resolve(clip); resolved.usable())
            files->emplace(clip.id, resolved.media);
    return [files](const VideoItem& clip) -> std::optional<std::filesystem::path> {
        const auto found = files->find(clip.id);
        if (found == files->end()) return std::nullopt;
        return found->second;
    };
}

bool sourceExists(const std::filesystem::path& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::exists(path, error);
}

std::vector<VideoItem> clipsNeedingTranscription(const Project* project, const ClipFile& file,
                                                 const SourceExists& exists, const TranscriptLoads& loads) {
    std::vector<VideoItem> chosen;
    if (!project) return chosen;
    for (const VideoItem& clip : project->videos)
        if (needsTranscription(*project, clip, file, exists, loads)) chosen.push_back(clip);
    return chosen;
}

std::size_t countNeedingTranscription(const Project* project, const ClipFile& file, const SourceExists& exists,
                                      const TranscriptLoads& loads) {
    if (!project) return 0;
    std::size_t count = 0;
    for (const VideoItem& clip : project->videos)
        count += needsTranscription(*project, clip, file, exists, loads) ? 1 : 0;
    return count;
}

QString buttonLabel(std::size_t count) { return QStringLiteral("Transcribe %1").arg(count); }

QString helpText(std::size_t count) {
    return QStringLiteral("Transcribe all %1 speech-marked%2 that don't have a transcript yet. Transcribe a single "
                          "clip from the panel on the right.")
        .arg(count)
        .arg(clips(count));
}

QString queuedMessage(std::size_t count) {
    return QStringLiteral("Queued %1%2 for transcription.").arg(count).arg(clips(count));
}

void queue(const std::vector<VideoItem>& clips, TranscriptionQueue& queue, ProjectStore& store,
           const std::function<TranscriptionModelTier()>& tier) {
    if (clips.empty()) return;
    for (const VideoItem& clip : clips) queue.enqueue(clip, tier(), store, true);
    store.setStatusMessage(queuedMessage(clips.size()));
}

}  // namespace dorvik::transcribe_all
