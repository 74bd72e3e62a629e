/*
 * Builds a dialog for each question and blocks until the user has answered it; only the parent
 * window is kept between calls.
 */
#pragma once
// The transcript screen's questions as Qt dialogs, modal over the given window.
#include "transcript_ui/TranscriptDialogs.h"

#include <QPointer>
#include <QWidget>

namespace dorvik {

class QtTranscriptDialogs : public TranscriptDialogs {
public:
    explicit QtTranscriptDialogs(QWidget* parent) : parent_(parent) {}
    bool confirm(const QString& message, const QString& informative, const QStringList& buttons) override;
    void showFailure(const QString& message, const QString& informative) override;
    std::optional<transcript_export::Destination> chooseExportLocation(const QString& title, const QString& proposedName,
                                                                       const QStringList& nameFilters) override;

private:
    // Turns null when the window is destroyed, so a later dialog opens without a parent instead of
    // using a dangling pointer.
    QPointer<QWidget> parent_;
};

}  // namespace dorvik
