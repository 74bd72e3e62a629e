#pragma once
// The refusal of a decoded project that breaks an identifier rule or a resource limit. what() is the clause
// that the project-file reader puts into its own sentence ("contains a duplicate clip/subclip id (…)").
#include "platform/base/KindedError.h"
#include <string>

namespace dorvik {

enum class ProjectValidationErrorKind { unsafeIdentifier, duplicateIdentifier, resourceLimitExceeded };

class ProjectValidationError : public KindedError<ProjectValidationErrorKind> {
public:

    static ProjectValidationError unsafeIdentifier(const std::string& identifier);
    static ProjectValidationError duplicateIdentifier(const std::string& identifier);
    static ProjectValidationError resourceLimitExceeded(std::string detail);

    // The identifier (whole) or the limit's detail text.
    const std::string& value() const { return value_; }

private:
    ProjectValidationError(Kind kind, std::string value, const std::string& text);

    std::string value_;
};

}  // namespace dorvik
