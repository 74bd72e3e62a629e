#pragma once
// Saving the user guide (as PDF or as Markdown) failed; what() is the sentence the user reads.
#include <QString>

#include <stdexcept>

namespace dorvik {

class GuideSaveError : public std::runtime_error {
public:
    // `reason` is the underlying error's own sentence.
    explicit GuideSaveError(const QString& reason)
        : std::runtime_error(("The User Guide could not be saved: " + reason).toStdString()) {}
};

}  // namespace dorvik
