#pragma once
// What the export and the hand-off sheets' view models share: the stage, the settings both sheets edit (mode,
// subclip handles, naming), and, typed by the output, the output kinds, the engine of the run, its progress
// and its result. GUI thread only. Setters notify only on a real change, except `result` (every assignment)
// and `namingPreset` (applies the preset on every assignment).
#include "export/NamingPreset.h"
#include "jobs/JobStage.h"
#include "model/ExportBatch.h"
#include "model/ExportNamingOptions.h"
#include "platform/ObservedAssign.h"
#include "platform/base/CancelToken.h"

#include <QObject>

#include <memory>
#include <optional>
#include <string>

namespace dorvik {

class OutputSheetModel : public QObject {
    Q_OBJECT

public:
    using Stage = JobStage;

    OutputSheetModel();

    Stage stage() const { return stage_; }
    void setStage(Stage stage);
    ExportBatch::Mode mode() const { return mode_; }
    void setMode(ExportBatch::Mode mode);
    double subclipHandleSeconds() const { return subclipHandleSeconds_; }
    void setSubclipHandleSeconds(double seconds);  // a NaN on either side counts as a change
    NamingPreset namingPreset() const { return namingPreset_; }
    // Stores the preset (notifying when it changed) and then applies it, also when it is the current one.
    void setNamingPreset(NamingPreset preset);
    const ExportNamingOptions& naming() const { return naming_; }
    void setNaming(ExportNamingOptions naming);
    // Replaces `naming` with the values of the current preset (custom: leaves it).
    void applyNamingPreset();
    // The project's name as the naming presets use it; not observed.
    const std::optional<std::string>& projectDisplayName() const { return projectDisplayName_; }

signals:
    void stageChanged();
    void modeChanged();
    void outputModeChanged();
    void subclipHandleSecondsChanged();
    void namingPresetChanged();
    void namingChanged();
    void progressChanged();
    void resultChanged();

protected:
    std::optional<std::string> projectDisplayName_;

private:
    Stage stage_ = Stage::configure;
    ExportBatch::Mode mode_ = ExportBatch::Mode::fastCopy;
    double subclipHandleSeconds_ = 0;
    NamingPreset namingPreset_ = NamingPreset::keepOriginal;
    ExportNamingOptions naming_;
};

// The part typed by the output: `OutputKinds` what the output writes, `Runner` its engine (a JobRun), and the
// engine's `Progress` reports and `Result`.
template <class OutputKinds, class Runner, class Progress, class Result>
class OutputJobSheet : public OutputSheetModel {
public:
    OutputKinds outputMode() const { return outputMode_; }
    void setOutputMode(OutputKinds mode) {
        if (assign(outputMode_, mode)) emit outputModeChanged();
    }
    const std::optional<Progress>& progress() const { return progress_; }
    void setProgress(std::optional<Progress> progress) {
        if (assign(progress_, std::move(progress))) emit progressChanged();
    }
    void setProgress(std::nullopt_t) {
        if (!progress_) return;
        progress_.reset();
        emit progressChanged();
    }
    const std::optional<Result>& result() const { return result_; }
    void setResult(std::optional<Result> result) {  // notifies on every assignment
        result_ = std::move(result);
        emit resultChanged();
    }
    // The engine's progress callback.
    void receiveProgress(const Progress& report) { setProgress(report); }

    // The engine of the current or last run (null before the first).
    Runner* engine() const { return engine_.get(); }
    // The stage of the current engine's cancel token; none without an engine or a token.
    CancelStage cancelStage() const { return engine_ ? engine_->cancelStage() : CancelStage::none; }

    // Back to the configure stage for another run with the same settings.
    void resetToConfigure() {
        setStage(Stage::configure);
        setProgress(std::nullopt);
        setResult(std::nullopt);
    }

protected:
    explicit OutputJobSheet(OutputKinds initial) : outputMode_(initial) {}

    std::shared_ptr<Runner> engine_;

private:
    OutputKinds outputMode_;
    std::optional<Progress> progress_;
    std::optional<Result> result_;
};

}  // namespace dorvik
