/*
 * Holds the wording and symbol names that the transcription controls choose from, by tier and by
 * job phase. Most are complete as they stand; the two progress lines carry a place marker that the
 * caller fills, and the model line is put together from a prefix and a model name.
 */
#pragma once
// The fixed texts of the transcript screen's transcription controls: the empty state, the tier picker, the
// status line, the toolbar's Cancel and "Retranscribe…", and the clip header's transcribe-all button.
#include <QString>

namespace dorvik::transcription_texts {

inline const QString kFast = QStringLiteral("Fast");
inline const QString kAccurate = QStringLiteral("Accurate");
// Shown for every tier but accurate, since tierDescription treats the others as Fast.
inline const QString kFastDescription =
    QStringLiteral("tiny.en (~75 MB). Default. Genuinely faster end-to-end; fine for most footage.");
inline const QString kAccurateDescription = QStringLiteral(
    "large-v3-turbo (~1.5 GB). Slower; pick this when Fast misses words on dense or accented speech.");
// The two tiers the screen does not offer, named where a transcript made at one of them is described.
inline const QString kBalanced = QStringLiteral("Balanced");
inline const QString kHighestAccuracy = QStringLiteral("Highest accuracy");
// modelLine puts one of these two names after kModelLinePrefix, giving for example Model:
// openai_whisper-tiny.en.
inline const QString kFastModel = QStringLiteral("openai_whisper-tiny.en");
inline const QString kAccurateModel = QStringLiteral("openai_whisper-large-v3-v20240930_turbo");
inline const QString kModelLinePrefix = QStringLiteral("Model: ");
inline const QString kModelTier = QStringLiteral("Model tier");

inline const QString kEmptySymbol = QStringLiteral("text.bubble");
// The compiler joins the pieces as they are, so each piece but the last must end in a space or two
// words run together.
inline const QString kEmptyExplanation = QStringLiteral(
    "Transcribing extracts the clip's audio, runs the on-device speech engine at the chosen tier and writes a "
    "sidecar JSON into the transcripts folder of the project's .qvdorvik-cache folder. The first run for any "
    "tier downloads its model.");
inline const QString kTranscribe = QStringLiteral("Transcribe");
inline const QString kTranscribeHelp = QStringLiteral(
    "Extracts the audio, runs the speech engine at the chosen tier, then runs a speaker-labelling pass. Result "
    "is saved as a sidecar and shows up here.");
inline const QString kFootnote = QStringLiteral(
    "Transcripts include speaker labels (Speaker 1, Speaker 2, \u2026). The first run also downloads the "
    "speech-recognition model and the speaker-labelling model. Processing stays on this computer.");
inline const QString kErrorSymbol = QStringLiteral("exclamationmark.triangle.fill");
inline const QString kRetry = QStringLiteral("Retry");

inline const QString kCancel = QStringLiteral("Cancel");
inline const QString kRetranscribe = QStringLiteral("Retranscribe\u2026");
inline const QString kRetranscribeHelp =
    QStringLiteral("Re-run transcription at a chosen tier (Fast or Accurate). Overwrites the existing sidecar.");

// Also the status line for a clip whose job has no status yet.
inline const QString kLoading = QStringLiteral("Loading transcript\u2026");
inline const QString kExtractingAudio = QStringLiteral("Extracting audio\u2026");
// arg replaces %1, and the percent sign after it stays because no digit follows it: 42 reads as
// 42%.
inline const QString kTranscribing = QStringLiteral("Transcribing\u2026 %1%");
inline const QString kSaving = QStringLiteral("Saving transcript\u2026");
// Filled like kTranscribing, from the progress of the labelling phase.
inline const QString kLabellingSpeakers = QStringLiteral("Adding speaker labels\u2026 %1%");
inline const QString kDone = QStringLiteral("Done.");
inline const QString kCancelled = QStringLiteral("Cancelled.");

inline const QString kTranscribeAllSymbol = QStringLiteral("waveform");

}  // namespace dorvik::transcription_texts
