#pragma once
// The transcript screen's modal questions, behind an interface so that the screen model is tested with
// answers given in advance. The widget form is transcript_ui/views/QtTranscriptDialogs.
#include "transcript_ui/TranscriptExport.h"

#include <QString>
#include <QStringList>

#include <filesystem>
#include <optional>

namespace dorvik {

class TranscriptDialogs {
public:
    virtual ~TranscriptDialogs() = default;
    // A warning with a message, an informative text and buttons (the first confirms and is the default);
    // true for the first.
    virtual bool confirm(const QString& message, const QString& informative, const QStringList& buttons) = 0;
    // A failure: a message and what went wrong.
    virtual void showFailure(const QString& message, const QString& informative) = 0;
    // The export's save panel: a location to write with what the panel saw there (transcript_export::chosen), or none
    // when cancelled. The panel has already had the user confirm replacing an existing file.
    virtual std::optional<transcript_export::Destination> chooseExportLocation(const QString& title,
                                                                               const QString& proposedName,
                                                                               const QStringList& nameFilters) = 0;
};

}  // namespace dorvik
