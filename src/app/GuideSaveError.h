#pragma once
// Saving the user guide (as PDF or as Markdown) failed; what() is the sentence the user reads.
#include "platform/base/KindedError.h"

#include <QString>

#include <stdexcept>

namespace dorvik {

enum class GuideSaveErrorKind { saveFailed };

class GuideSaveError : public KindedError<GuideSaveErrorKind> {
public:
    // `reason` is the underlying error's own sentence.
    explicit GuideSaveError(const QString& reason)
        : KindedError(Kind::saveFailed, ("The User Guide could not be saved: " + reason).toStdString()) {}
};

}  // namespace dorvik
