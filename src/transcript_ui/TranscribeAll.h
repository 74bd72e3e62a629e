#pragma once
// Queuing every speech-marked clip that has no transcript yet, from the transcript screen's clip header:
// which clips, the button's texts and the status message.
#include "model/Project.h"
#include "model/TranscriptionModelTier.h"

#include <QString>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace dorvik {

class ClipFileResolver;
class ProjectStore;
class TranscriptionQueue;

namespace transcribe_all {

// The clip's media file as the project may use it, none when it is refused: ClipFileResolver's answer, which the
// transcription job takes too.
using ClipFile = std::function<std::optional<std::filesystem::path>(const VideoItem&)>;
// ClipFileResolver's answers for the project's clips as they are now, kept by clip id: taken on the GUI thread, for a
// count on the pool. A clip not among them has no file.
ClipFile resolvedFiles(const Project& project, const ClipFileResolver& resolver);

// Whether a file exists at a clip's media path (a plain existence test).
using SourceExists = std::function<bool(const std::filesystem::path&)>;
bool sourceExists(const std::filesystem::path& path);

// Whether the clip's transcript loads as the transcript screen loads it (TranscriptSidecarStore::loads).
using TranscriptLoads = std::function<bool(const Project&, const VideoItem&)>;
bool transcriptLoads(const Project& project, const VideoItem& clip);

// In project order: not rejected, speech-marked, its media file (`file`) not refused and still in place, and without a
// transcript that loads by the clip's id (whether or not the clip records one: an undo may have taken the record back
// and left the sidecar). Empty without a project.
std::vector<VideoItem> clipsNeedingTranscription(const Project* project, const ClipFile& file,
                                                 const SourceExists& exists = sourceExists,
                                                 const TranscriptLoads& loads = transcriptLoads);
// How many clips clipsNeedingTranscription() would give, without copying them. Looks for every candidate's file
// and reads each candidate's transcript that `loads` does not remember.
std::size_t countNeedingTranscription(const Project* project, const ClipFile& file,
                                      const SourceExists& exists = sourceExists,
                                      const TranscriptLoads& loads = transcriptLoads);

// "Transcribe <n>", its help text, and the store's status message once they are queued.
QString buttonLabel(std::size_t count);
QString helpText(std::size_t count);
QString queuedMessage(std::size_t count);

// Queues each clip at the tier read afresh for it, labelling speakers, and reports the whole count in the
// store's status line (a clip whose job already runs is skipped by the queue, and still counted).
void queue(const std::vector<VideoItem>& clips, TranscriptionQueue& queue, ProjectStore& store,
           const std::function<TranscriptionModelTier()>& tier);

}  // namespace transcribe_all
}  // namespace dorvik
