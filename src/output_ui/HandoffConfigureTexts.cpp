/*
 * Turns the handoff settings and the current plan into the captions, choices and preview rows that
 * the configure stage shows. Each function works from its arguments alone; the only lasting data
 * are two constant choice tables. The plan may be absent, and each function that takes it as an
 * optional answers for that case before reading it. The rows and the summary share one plural
 * helper, so their counts are worded alike.
 */
#include "output_ui/HandoffConfigureTexts.h"

#include "output_ui/SelectsHandoffViewModel.h"
#include "platform/base/NumberFormat.h"

namespace dorvik::handoff_configure {

namespace {
// "1 clip", "0 clips".
QString counted(std::size_t count, const char* noun) {
    // The plural is a bare "s", so this fits only nouns that form it that way. Zero takes the
    // plural as well.
    return QStringLiteral("%1 %2%3").arg(count).arg(QLatin1String(noun)).arg(count == 1 ? "" : "s");
}
}  // namespace

const std::vector<std::pair<ExportBatch::Mode, QString>>& modeChoices() {
    // Built on the first call and kept until the program ends, so callers may hold the returned
    // reference. The order here is the order callers receive.
    static const std::vector<std::pair<ExportBatch::Mode, QString>> choices{
        {ExportBatch::Mode::fastCopy, QStringLiteral("Fast copy")},
        {ExportBatch::Mode::accurateTranscode, QStringLiteral("Accurate transcode")},
    };
    return choices;
}

const std::vector<std::pair<HandoffOutputMode, QString>>& outputChoices() {
    static const std::vector<std::pair<HandoffOutputMode, QString>> choices{
        {HandoffOutputMode::primaryOnly, QStringLiteral("Primary only")},
        {HandoffOutputMode::primaryAndHd, QStringLiteral("Primary + HD")},
    };
    return choices;
}

QString modeCaption(ExportBatch::Mode mode) {
    // Only accurateTranscode is tested: a mode added later would get the fast copy text until it
    // has a branch of its own.
    if (mode == ExportBatch::Mode::accurateTranscode)
        return QStringLiteral("H.264/AAC re-encode at highest quality. Frame-accurate trims; output is .mp4 always.");
    return QStringLiteral("Whole-clips: byte-level copy (no re-encode). Subclips: stream pass-through (GOP-snapped, "
                          "may extend trim ~1–2s).");
}

QString outputCaption(HandoffOutputMode mode) {
    if (mode == HandoffOutputMode::primaryAndHd)
        return QStringLiteral("Each output gets a 1080p H.264 sibling under media/HD/. The .qvdorvik marks clips with "
                              "hdPath so the sidebar can show an HD badge.");
    return QStringLiteral("Source-quality clips + extracted subclips only.");
}

QString colorCaption(ExportBatch::Mode mode, bool bakeColorIntoOutput) {
    // Tested before the bake flag, which therefore changes nothing in fast copy: even with it set,
    // the caption says color cannot be baked.
    if (mode == ExportBatch::Mode::fastCopy)
        return QStringLiteral("Fast copy preserves source bytes (or stream-passthrough), so color cannot be baked. "
                              "Color settings on each clip will travel to the new project as metadata — playback in "
                              "the receiving Dorvik applies the grade.");
    if (bakeColorIntoOutput)
        return QStringLiteral("Color correction is baked into the transcoded output. The new project's clips ship "
                              "neutral (color already in pixels). Choose this when handing the package to a tool "
                              "that won't honor `colorAdjustment`.");
    return QStringLiteral("Color correction is NOT baked. Source media is transcoded uncorrected and the new project "
                          "carries each clip's color settings forward. Best for handing off between Quivane Dorvik "
                          "installs so the grade stays editable.");
}

QString packageCaption(const std::optional<std::filesystem::path>& destination, const std::string& projectName) {
    // The name goes through packageName rather than being shown raw. Without a destination the
    // placeholder stands for the whole path and projectName is not used.
    const QString preview =
        destination ? QString::fromStdString(destination->string()) + QStringLiteral("/") +
                          QString::fromStdString(SelectsHandoffViewModel::packageName(projectName)) + QStringLiteral("/")
                    : QStringLiteral("<destination>/<name>/");
    return QStringLiteral("The handoff package will be created at ") + preview + QStringLiteral(".");
}

QString contentsSummary(const std::optional<HandoffPlan>& plan) {
    // No plan gives a dash, while a plan without clips still gets the full line with its counts.
    if (!plan) return QStringLiteral("—");
    std::size_t subclips = 0;
    for (const HandoffClip& clip : plan->clips) subclips += clip.standaloneSubclips.size();
    const auto estimate = static_cast<uint64_t>(plan->estimatedBytes());
    return counted(static_cast<std::size_t>(plan->wholeClipCount()), "clip") + QStringLiteral(", ") +
           counted(subclips, "subclip") + QStringLiteral(" → ") +
           counted(static_cast<std::size_t>(plan->rowCount()), "output") + QStringLiteral(", ~") +
           QString::fromStdString(numfmt::byteCount(estimate));
}

bool showsWholeClipIcon(const HandoffClip& clip) { return clip.isWholeClipSelected; }

QString clipDescription(const HandoffClip& clip) {
    const std::size_t subclips = clip.standaloneSubclips.size();
    // With two subclips and no whole clip this gives "2 subclips"; a whole clip gives "clip"
    // alone, or "clip + 1 subclip" with one.
    if (!clip.isWholeClipSelected) return counted(subclips, "subclip");
    if (subclips == 0) return QStringLiteral("clip");
    return QStringLiteral("clip + ") + counted(subclips, "subclip");
}

// One row per clip, in plan order: subclips are counted in their clip's description and get no row
// themselves.
std::vector<OutputPreviewRow> clipRows(const std::optional<HandoffPlan>& plan) {
    std::vector<OutputPreviewRow> rows;
    if (!plan) return rows;
    rows.reserve(plan->clips.size());
    for (const HandoffClip& clip : plan->clips) {
        const bool whole = showsWholeClipIcon(clip);
        rows.push_back({clip.video.id, whole ? QStringLiteral("film.fill") : QStringLiteral("scissors"), whole,
                        QString::fromStdString(clip.video.fileName), clipDescription(clip)});
    }
    return rows;
}

bool generateEnabled(bool canStart, const std::optional<HandoffPlan>& plan) {
    // The null check must come before the clips are read. A plan that exists but holds no clips
    // also keeps the button off.
    return canStart && plan && !plan->clips.empty();
}

}  // namespace dorvik::handoff_configure
