#pragma once
// What the verified model store refuses or could not fetch.
#include "platform/base/KindedError.h"

#include <string>

namespace dorvik {

enum class VerifiedModelStoreErrorKind { noManifest, downloadFailed, reservedFileName };

class VerifiedModelStoreError : public KindedError<VerifiedModelStoreErrorKind> {
public:
    static VerifiedModelStoreError noManifest(const std::string& name);
    static VerifiedModelStoreError downloadFailed(const std::string& path, const std::string& detail);
    static VerifiedModelStoreError reservedFileName(const std::string& path);

    // The variant, repository or path the error is about; the detail of a failed download.
    const std::string& subject() const { return subject_; }
    const std::string& detail() const { return detail_; }

private:
    VerifiedModelStoreError(Kind kind, const std::string& sentence, std::string subject, std::string detail)
        : KindedError(kind, sentence), subject_(std::move(subject)), detail_(std::move(detail)) {}
    std::string subject_;
    std::string detail_;
};

}  // namespace dorvik
