#include "output_ui/ExportConfigureTexts.h"

#include "model/Project.h"
#include "platform/base/FileNameOrder.h"

namespace dorvik::export_configure {

const std::vector<std::pair<ExportBatch::Mode, QString>>& modeChoices() {
    static const std::vector<std::pair<ExportBatch::Mode, QString>> choices{
        {ExportBatch::Mode::fastCopy, QStringLiteral("Export Original")},
        {ExportBatch::Mode::accurateTranscode, QStringLiteral("Export Processed")},
    };
    return choices;
}

const std::vector<std::pair<OutputMode, QString>>& outputChoices() {
    static const std::vector<std::pair<OutputMode, QString>> choices{
        {OutputMode::primaryOnly, QStringLiteral("Primary only")},
        {OutputMode::primaryAndHd, QStringLiteral("Primary + HD")},
        {OutputMode::hdOnly, QStringLiteral("HD only")},
    };
    return choices;
}

const std::vector<std::pair<double, QString>>& handleChoices() {
    static const std::vector<std::pair<double, QString>> choices{
        {0, QStringLiteral("None")}, {0.5, QStringLiteral("0.5s")}, {1, QStringLiteral("1s")},
        {2, QStringLiteral("2s")},   {4, QStringLiteral("4s")},
    };
    return choices;
}

QString modeCaption(ExportBatch::Mode mode) {
    if (mode == ExportBatch::Mode::accurateTranscode)
        return QStringLiteral("Processed: H.264/AAC re-encode at highest quality. Frame-accurate trims, .mp4 "
                              "output. Color correction IS baked into clips that have it enabled.");
    return QStringLiteral("Original: byte-faithful to the source. Whole-clips byte-copy; subclips stream pass-through "
                          "(GOP-snapped, may extend trim ~1–2s). Color correction is NOT applied — the output matches "
                          "the camera file.");
}

QString outputCaption(OutputMode mode) {
    switch (mode) {
    case OutputMode::primaryOnly: return QStringLiteral("Source-quality export only.");
    case OutputMode::primaryAndHd:
        return QStringLiteral(
            "Primary export plus a 1080p H.264 deliverable in /HD/. HD copies are deliverables, NOT proxies.");
    case OutputMode::hdOnly: return QStringLiteral("1080p H.264 deliverable only — no source-quality export.");
    }
    return {};
}

std::optional<QString> colorWarning(ExportBatch::Mode mode, bool selectsHaveColor) {
    // The processed caption already says that the grade is baked in.
    if (!selectsHaveColor || mode == ExportBatch::Mode::accurateTranscode) return std::nullopt;
    return QStringLiteral("Some selected clips have color correction enabled. Original mode will NOT bake color — "
                          "choose Processed if you want the grade in the export.");
}

std::size_t selectedItemCount(const Project* project) {
    if (!project) return 0;
    std::size_t count = 0;
    for (const VideoItem& clip : project->videos) {
        if (clip.selectedForExport) ++count;
        for (const Subclip& subclip : clip.subclips)
            if (subclip.selectedForExport) ++count;
    }
    return count;
}

bool selectsHaveColorCorrection(const Project* project) {
    if (!project) return false;
    for (const VideoItem& clip : project->videos) {
        bool selected = clip.selectedForExport;
        for (const Subclip& subclip : clip.subclips) selected = selected || subclip.selectedForExport;
        const auto& grade = clip.colorAdjustment;
        if (selected && grade && grade->enabled && !grade->isNeutral()) return true;
    }
    return false;
}

QString manifestSummary(std::size_t selected, std::size_t planned) {
    if (selected == 0) return QStringLiteral("No selects");
    const QString number =
        planned == selected ? QString::number(selected) : QStringLiteral("%1 of %2").arg(planned).arg(selected);
    return number + (selected == 1 ? QStringLiteral(" row") : QStringLiteral(" rows"));
}

std::vector<ExportRowJob> previewOrder(std::vector<ExportRowJob> jobs) {
    text::sortByFileName(jobs, [](const ExportRowJob& job) -> const std::string& { return job.proposedName; });
    return jobs;
}

std::vector<OutputPreviewRow> previewRows(const std::vector<ExportRowJob>& jobs) {
    std::vector<OutputPreviewRow> rows;
    rows.reserve(jobs.size());
    for (const ExportRowJob& job : previewOrder(jobs)) {
        rows.push_back({job.id, job.kind == ExportRowKind::subclip ? QStringLiteral("scissors") : QStringLiteral("film"),
                        false, QString::fromStdString(job.proposedName), QString::fromStdString(job.originalFilename)});
    }
    return rows;
}

QString outputFolderText(const std::optional<std::filesystem::path>& folder) {
    return folder ? QString::fromStdString(folder->string()) : kNoFolder;
}

QString linkedDefaultFolderNotice(const std::filesystem::path& name, const std::filesystem::path& leadsTo) {
    return QStringLiteral("\u201C%1\u201D in the project's folder is a link to \u201C%2\u201D. Choose a folder for the "
                          "export.")
        .arg(QString::fromStdString(name.generic_string()), QString::fromStdString(leadsTo.string()));
}

}  // namespace dorvik::export_configure
