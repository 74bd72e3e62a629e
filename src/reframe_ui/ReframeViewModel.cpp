/*
 * Derives the output name, finds a free output path and builds a queue job out of the current
 * settings. A new clip, like a change of subclip or aspect, goes through applyAutoStem, which
 * rewrites the stem only while it is still automatic. An enqueue checks clip and folder, picks a
 * path, copies the settings into a job, reserves the path and waits for the project backup before
 * the job is appended.
 */
#include "reframe_ui/ReframeViewModel.h"

#include "platform/base/Uuid.h"
#include "reframe/ReframeQueueService.h"
#include "reframe_ui/ReframeBatch.h"
#include "store/ProjectStore.h"

#include <QChar>
#include <QPointer>
#include <QRandomGenerator>
#include <QString>
#include <QTextBoundaryFinder>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

namespace dorvik {

namespace {

// The test is the Unicode category, so letters of any script stay. Combining marks are kept too,
// or a decomposed "é" would lose its accent.
bool keptInSlug(char32_t c) {
    switch (QChar::category(c)) {
        case QChar::Letter_Uppercase:
        case QChar::Letter_Lowercase:
        case QChar::Letter_Titlecase:
        case QChar::Letter_Modifier:
        case QChar::Letter_Other:
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
        case QChar::Number_DecimalDigit:
        case QChar::Number_Letter:
        case QChar::Number_Other: return true;
        default: return c == U'_' || c == U'-';
    }
}

// The first `limit` user-perceived characters.
QString firstCharacters(const QString& text, int limit) {
    // Counts grapheme ends, so the cut does not separate a letter from its combining marks. Text
    // with fewer than `limit` characters runs out of boundaries (-1) and is returned whole.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1) {
        if (++count == limit) return text.left(finder.position());
    }
    return text;
}

// Keeps the name a single path component: appended to a folder, "a/b" would name a sub-folder and
// "/a" would replace the folder altogether.
std::string safeFileName(std::string name) {
    for (char& c : name)
        if (c == '/' || c == '\0') c = '_';
    return name;
}

}  // namespace

void ReframeViewModel::setSourceVideo(std::optional<VideoItem> clip) {
    sourceVideo_.set(clip);
    if (clip) applyAutoStem(*clip, nullptr, aspectPreset());
}

std::string ReframeViewModel::slug(const std::string& text) {
    const QString lower = QString::fromStdString(text).toLower();
    QString out;
    for (const char32_t c : lower.toUcs4()) {
        // With "My Clip (2)" the spaces become "_" and the brackets go, giving "my_clip_2".
        if (c == U' ') {
            out += QLatin1Char('_');
        } else if (keptInSlug(c)) {
            out += QString::fromUcs4(&c, 1);
        }
    }
    return out.toStdString();
}

std::string ReframeViewModel::filenameStem(const VideoItem& clip, const Subclip* subclip, ReframeAspectPreset aspect) {
    std::string stem = slug(std::filesystem::path(clip.fileName).stem().string());
    if (subclip) {
        // Appended piece by piece: GCC 12 misreads a literal inserted before a temporary as an overlap.
        if (subclip->label && !subclip->label->empty())
            (stem += '_') += slug(*subclip->label);
        else
            (stem += "_sub") += std::to_string(subclip->creationIndex);
    }
    std::string ratio(reframe_aspect::label(aspect));
    // slug drops a colon, so without this "9:16" would end up as "916".
    std::replace(ratio.begin(), ratio.end(), ':', 'x');
    stem += "_reframe_" + slug(ratio);
    // The limit covers the suffix as well, so a very long file name can push the aspect out of the
    // stem.
    return firstCharacters(QString::fromStdString(stem), kStemLimit).toStdString();
}

void ReframeViewModel::applyAutoStem(const VideoItem& clip, const Subclip* subclip, ReframeAspectPreset aspect) {
    const std::string derived = filenameStem(clip, subclip, aspect);
    // Compared with the previously derived stem, so this has to run before lastAutoStem_ is
    // replaced. The new one is recorded even when a typed stem stays.
    if (outputFilenameStem().empty() || outputFilenameStem() == lastAutoStem_) outputFilenameStem.set(derived);
    lastAutoStem_ = derived;
}

std::string ReframeViewModel::collisionSuffix() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    const quint32 random = QRandomGenerator::global()->bounded(quint32(4294967295u));
    return fmt::format("{:012x}-{:08x}", static_cast<unsigned long long>(ms), random);
}

std::optional<std::filesystem::path> ReframeViewModel::makeOutputPath(const std::set<std::filesystem::path>& taken) const {
    if (!outputDestinationFolder()) return std::nullopt;
    const std::filesystem::path& folder = *outputDestinationFolder();
    const std::string name = safeFileName(outputFilenameStem().empty() ? kDefaultName : outputFilenameStem());
    const std::filesystem::path candidate = folder / (name + ".mp4");
    std::error_code ec;
    // `taken` covers outputs that are queued but not on disk yet. A lookup that fails sets ec and
    // counts as not existing. The suffixed path is not looked up again; the time and the random
    // value keep it apart.
    if (std::filesystem::exists(candidate, ec) || taken.contains(candidate))
        return folder / (name + "-" + collisionSuffix() + ".mp4");
    return candidate;
}

OpenFolder ReframeViewModel::heldDestination(const ProjectStore& store) const {
    return outputDestinationIsOwn() ? store.projectFolder() : pickedFolder;
}

QCoro::Task<> ReframeViewModel::enqueue(ProjectStore& store, ReframeQueueService& queue, std::optional<Subclip> subclip) {
    if (!sourceVideo()) {
        errorMessage.set(kNoSourceText);
        co_return;
    }
    const std::optional<std::filesystem::path> output = makeOutputPath(queue.takenDestinations());
    if (!output) {
        errorMessage.set(kNoFolderText);
        co_return;
    }
    errorMessage.set(std::nullopt);

    // Everything is captured now: later edits do not change the queued job.
    const VideoItem clip = *sourceVideo();
    const ReframeAspectPreset aspect = aspectPreset();
    ReframeExportService::Input input;
    input.source = clip.sourcePath;
    input.destination = *output;
    input.folder = heldDestination(store);
    input.ownFolder = outputDestinationIsOwn();
    input.outputWidth = reframe_aspect::outputWidth(aspect);
    input.outputHeight = reframe_aspect::outputHeight(aspect);
    // A pan needs both keys; with only one set the job is framed by the static crop.
    if (panStart() && panEnd()) {
        input.crop = *panStart();
        input.endCrop = *panEnd();
    } else {
        input.crop = crop();
    }
    // The range comes from the trim settings, not from the subclip, which only serves to name the
    // job.
    input.trimInSeconds = trimIn();
    input.trimOutSeconds = trimOut();
    input.includeAudio = includeAudio();
    input.manualRotationDegrees = clip.manualRotationDegrees;
    input.colorAdjustment = clip.colorAdjustment;

    ReframeQueueService::Job job;
    job.id = newUuidString();
    job.sourceVideoId = clip.id;
    const bool ofClip = subclip && std::any_of(clip.subclips.begin(), clip.subclips.end(),
                                               [&](const Subclip& s) { return s.id == subclip->id; });
    job.displayName = reframe_batch::jobDisplayName(clip, ofClip ? &*subclip : nullptr, aspect);
    job.aspectPreset = aspect;
    job.input = std::move(input);

    // Held from now until the job is in the queue, so an enqueue made during the backup picks another name.
    queue.reserve(*output);
    stage.set(JobStage::configure);
    progress.set(0.0);
    lastOutputFile.set(std::nullopt);

    // The queue may be destroyed during the wait. After it, only this guard and the local job are
    // used, so the view model itself may be gone too.
    QPointer<ReframeQueueService> target(&queue);
    co_await store.backupNow();  // a failed backup is the store's to report; the job is queued all the same
    if (target) target->append({std::move(job)});
}

}  // namespace dorvik
