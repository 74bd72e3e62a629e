/*
 * Builds the store's error from the step that failed and the error underneath. The kind picks a
 * prefix, and the prefix plus the underlying sentence becomes the full message.
 */
#include "store/ProjectStoreError.h"

namespace dorvik {

const char* ProjectStoreError::prefix(Kind kind) {
    switch (kind) {
    case Kind::openFailed: return "Open failed: ";
    case Kind::saveFailed: return "Save failed: ";
    case Kind::createFailed: return "Create failed: ";
    case Kind::backupFailed: return "Backup failed: ";
    case Kind::importFailed: return "Import failed: ";
    }
    return "";
}

// The base is initialised first, so the message copies the description before the member takes it
// by move.
ProjectStoreError::ProjectStoreError(Kind kind, std::string underlyingDescription, std::exception_ptr underlying)
    : KindedError(kind, prefix(kind) + underlyingDescription),
      underlyingDescription_(std::move(underlyingDescription)),
      underlying_(std::move(underlying)) {}

// Rethrows the handled exception just to read its what(). With none being handled, the
// unknown-error sentence and a null pointer result.
ProjectStoreError ProjectStoreError::fromCurrentException(Kind kind) {
    const std::exception_ptr current = std::current_exception();
    try {
        if (current) std::rethrow_exception(current);
    } catch (const std::exception& e) {
        return ProjectStoreError(kind, e.what(), current);
    } catch (...) {
    }
    return ProjectStoreError(kind, "An unknown error occurred.", current);
}

}  // namespace dorvik
