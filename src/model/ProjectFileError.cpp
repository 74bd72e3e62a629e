/*
 * Builds the errors for failed loads, imports and saves, composing each user-facing sentence when
 * the error is made. Callers go through static factories, which make the text with the helpers at
 * the top and hand it to a private constructor along with the kind and the raw parts. Those raw
 * parts matter later: an import rebuilds or carries over a load error from them, and a save error
 * is reworded from them once the project is closed. Factories that take ownership of their
 * arguments must finish the sentence before moving them.
 */
#include "model/ProjectFileError.h"

#include "model/ProjectMigration.h"
#include "platform/base/NumberFormat.h"

namespace dorvik {
namespace {

namespace fs = std::filesystem;

// `verb` is a bare infinitive such as "read". No full stop is added after `errorText`, so a caller
// that appends another sentence must supply one.
std::string failedTo(const char* verb, const fs::path& file, const std::string& errorText) {
    return std::string("Failed to ") + verb + " " + file.string() + ": " + errorText;
}

// `extension` includes its dot. It is a parameter because loads name the project format while
// imports name the legacy one.
std::string notValidJson(const fs::path& file, const char* extension) {
    return file.string() + " is not a valid `" + extension + "` JSON document.";
}

// The versions are not compared here, so the sentence is true only if the caller has already found
// `version` above the current one.
std::string futureSchema(const fs::path& file, std::int64_t version) {
    return file.string() + " uses schema version " + std::to_string(version) + ", which is " +
           "newer than this build supports (" + std::to_string(ProjectMigration::currentSchemaVersion) + "). " +
           "Update Quivane Dorvik to open this file.";
}

// The size is literal text, not derived from a constant, so it has to be kept in step by hand with
// the limit that is enforced.
std::string tooLargeText(const fs::path& file) {
    return file.string() + " exceeds the maximum project file size (64 MB) and was refused.";
}

// `limit` as the texts write it: "the maximum nesting depth of a project file (100 levels)".
std::string exceedsText(const fs::path& file, const std::string& limit) {
    return file.string() + " exceeds " + limit + " and was refused.";
}

// `detail` must be a predicate that continues "the file", for instance "holds a negative length".
std::string unsafeText(const fs::path& file, const std::string& detail) {
    return file.string() + " was refused: the file " + detail + ". It may be corrupt or hand-edited.";
}

// With 2, "videos" and 9 this reads "in-memory has 2 videos but disk has 9". The noun appears once
// and serves both counts.
std::string guardText(std::int64_t inMemory, const char* what, std::int64_t onDisk) {
    return "Save aborted: in-memory has " + std::to_string(inMemory) + " " + what + " but disk has " +
           std::to_string(onDisk) + ". Refusing to overwrite a fuller file.";
}

// Ends with a full stop, unlike failedTo, so callers append their next sentence after a space
// only.
std::string changedText(const fs::path& file) {
    return "Save aborted: " + file.string() +
           " was changed elsewhere since it was opened or last saved here (by another running copy of Quivane "
           "Dorvik, another program or a hand edit), so it was not overwritten.";
}

}  // namespace

ProjectLoadError::ProjectLoadError(Kind kind, fs::path file, std::string detail, std::error_code code,
                                   std::int64_t schemaVersion, const std::string& text)
    : KindedError(kind, text),
      file_(std::move(file)),
      detail_(std::move(detail)),
      code_(code),
      schemaVersion_(schemaVersion) {}

ProjectLoadError ProjectLoadError::readFailed(fs::path file, std::string errorText, std::error_code code) {
    // The text comes first because the next line moves from `file` and `errorText`. A braced list
    // is evaluated left to right, so composing the text as its last element would read moved-from
    // values. The other factories follow the same order.
    const auto text = failedTo("read", file, errorText);
    return {Kind::readFailed, std::move(file), std::move(errorText), code, 0, text};
}

ProjectLoadError ProjectLoadError::invalidJSON(fs::path file) {
    const auto text = notValidJson(file, ".qvdorvik");
    return {Kind::invalidJSON, std::move(file), {}, {}, 0, text};
}

ProjectLoadError ProjectLoadError::decodeFailed(fs::path file, std::string errorText) {
    const auto text = failedTo("decode", file, errorText);
    return {Kind::decodeFailed, std::move(file), std::move(errorText), {}, 0, text};
}

// The one load factory that records a schema version. The others pass 0, so check the kind before
// reading schemaVersion().
ProjectLoadError ProjectLoadError::unknownFutureSchema(fs::path file, std::int64_t version) {
    const auto text = futureSchema(file, version);
    return {Kind::unknownFutureSchema, std::move(file), {}, {}, version, text};
}

// Leaves detail() empty, whereas tooManyTokens gives the same kind with the exceeded limit as its
// detail.
ProjectLoadError ProjectLoadError::tooLarge(fs::path file) {
    const auto text = tooLargeText(file);
    return {Kind::tooLarge, std::move(file), {}, {}, 0, text};
}

// Shares its kind with invalidJSON, so the non-empty detail is what tells the two apart.
// fromLoadError depends on that to keep this sentence rather than write the one about the format.
ProjectLoadError ProjectLoadError::tooDeeplyNested(fs::path file, std::size_t limit) {
    std::string detail = "the maximum nesting depth of a project file (" + numfmt::grouped(limit) + " levels)";
    const auto text = exceedsText(file, detail);
    return {Kind::invalidJSON, std::move(file), std::move(detail), {}, 0, text};
}

ProjectLoadError ProjectLoadError::tooManyTokens(fs::path file, std::size_t limit) {
    std::string detail = "the maximum number of JSON tokens in a project file (" + numfmt::grouped(limit) +
                         " commas and opening brackets)";
    const auto text = exceedsText(file, detail);
    return {Kind::tooLarge, std::move(file), std::move(detail), {}, 0, text};
}

// Only the bare phrase is stored as the detail; the wording around it exists in what() alone.
ProjectLoadError ProjectLoadError::unsafeContent(fs::path file, std::string detail) {
    const auto text = unsafeText(file, detail);
    return {Kind::unsafeContent, std::move(file), std::move(detail), {}, 0, text};
}

ProjectImportError::ProjectImportError(Kind kind, fs::path file, std::string detail, std::int64_t schemaVersion,
                                       const std::string& text)
    : KindedError(kind, text),
      file_(std::move(file)),
      detail_(std::move(detail)),
      schemaVersion_(schemaVersion) {}

ProjectImportError ProjectImportError::sourceModified(fs::path source) {
    const auto text = "Import aborted: " + source.string() + " was modified during import. " +
                      "Quivane Dorvik refuses to consider an import valid if the " +
                      "source `.quivane` file is not byte-identical before and after.";
    return {Kind::sourceModified, std::move(source), {}, 0, text};
}

ProjectImportError ProjectImportError::sourceMissing(fs::path source) {
    const auto text = "Could not find source file " + source.string() + ".";
    return {Kind::sourceMissing, std::move(source), {}, 0, text};
}

// Here file() is the destination, while for sourceModified and sourceMissing it is the source.
ProjectImportError ProjectImportError::destinationExists(fs::path destination) {
    const auto text =
        "A project already exists at " + destination.string() + ". Choose a different name or location.";
    return {Kind::destinationExists, std::move(destination), {}, 0, text};
}

ProjectImportError ProjectImportError::readFailed(fs::path file, std::string errorText) {
    const auto text = failedTo("read", file, errorText);
    return {Kind::readFailed, std::move(file), std::move(errorText), 0, text};
}

ProjectImportError ProjectImportError::writeFailed(fs::path file, std::string errorText) {
    const auto text = failedTo("write", file, errorText);
    return {Kind::writeFailed, std::move(file), std::move(errorText), 0, text};
}

// Maps each load kind to the import kind of the same name. Most sentences are carried over
// unchanged through what(). The system error code is dropped, as import errors have no field for
// it.
ProjectImportError ProjectImportError::fromLoadError(const ProjectLoadError& error) {
    using L = ProjectLoadError::Kind;
    const auto& file = error.file();
    switch (error.kind()) {
        // Rebuilding from the detail gives the same sentence as the load error. Passing what()
        // instead would put "Failed to read" in it twice.
        case L::readFailed: return readFailed(file, error.detail());
        case L::invalidJSON:
            // Only the nesting refusal carries a detail, and its text names no format.
            if (!error.detail().empty()) return {Kind::invalidJSON, file, error.detail(), 0, error.what()};
            // The sentence is written anew because the load error's own text names the project
            // extension, not the legacy one.
            return {Kind::invalidJSON, file, {}, 0, notValidJson(file, ".quivane")};
        case L::decodeFailed: return {Kind::decodeFailed, file, error.detail(), 0, error.what()};
        case L::unknownFutureSchema:
            return {Kind::unknownFutureSchema, file, {}, error.schemaVersion(), error.what()};
        case L::tooLarge: return {Kind::tooLarge, file, error.detail(), 0, error.what()};
        case L::unsafeContent: return {Kind::unsafeContent, file, error.detail(), 0, error.what()};
    }
    // Reached only by a value outside the enumerators. Having no default in the switch lets the
    // compiler warn when a new kind is not handled.
    return readFailed(file, error.what());
}

// Takes neither the copy's path nor the reason the folder refused it. Both start empty, and the
// factories that need them assign them after construction.
ProjectSaveError::ProjectSaveError(Kind kind, fs::path file, std::string detail, std::int64_t inMemory,
                                   std::int64_t onDisk, const std::string& text)
    : KindedError(kind, text),
      file_(std::move(file)),
      detail_(std::move(detail)),
      inMemory_(inMemory),
      onDisk_(onDisk) {}

// No path is given, so file() is empty for both disk guards; the counts are kept in inMemory() and
// onDisk().
ProjectSaveError ProjectSaveError::diskGuardTripped(std::int64_t inMemoryVideos, std::int64_t onDiskVideos) {
    return {Kind::diskGuardTripped, {}, {}, inMemoryVideos, onDiskVideos,
            guardText(inMemoryVideos, "videos", onDiskVideos)};
}

ProjectSaveError ProjectSaveError::diskGuardTrippedSubclips(std::int64_t inMemory, std::int64_t onDisk) {
    return {Kind::diskGuardTrippedSubclips, {}, {}, inMemory, onDisk, guardText(inMemory, "subclips", onDisk)};
}

ProjectSaveError ProjectSaveError::diskCorruptAbort(fs::path file, std::string errorText) {
    const auto text = "Save aborted: existing " + file.string() + " is corrupt or unreadable " + "(" + errorText +
                      "). Inspect the file and " + "recover from a `.qvdorvik.bak` if needed.";
    return {Kind::diskCorruptAbort, std::move(file), std::move(errorText), 0, 0, text};
}

ProjectSaveError ProjectSaveError::writeFailed(fs::path file, std::string errorText) {
    const auto text = failedTo("write", file, errorText);
    return {Kind::writeFailed, std::move(file), std::move(errorText), 0, 0, text};
}

namespace {
// Where a copy of unsaved edits lies, after its path: nothing when beside the project.
std::string placeOfCopy(const std::string& besideRefusal) {
    // The phrase is spliced in directly after the copy's path, hence its leading comma and the
    // missing end punctuation, which the callers add.
    if (besideRefusal.empty()) return {};
    return ", in Quivane Dorvik's data folder, as the project's folder did not take it (" + besideRefusal + ")";
}
}  // namespace

ProjectSaveError ProjectSaveError::changedElsewhere(fs::path file, const fs::path& copy,
                                                    const std::string& besideRefusal) {
    const auto text = changedText(file) + " Your unsaved edits were written to " + copy.string() +
                      placeOfCopy(besideRefusal) +
                      ". To go on, close the project and open it again to continue from the file on disk; take "
                      "across from that copy what you still need.";
    // The copy's path is stored twice: as text in the detail, and as a path in `copy_`, from which
    // afterClose writes its sentence.
    ProjectSaveError error{Kind::changedElsewhere, std::move(file), copy.string(), 0, 0, text};
    error.copy_ = copy;
    error.besideRefusal_ = besideRefusal;
    return error;
}

ProjectSaveError ProjectSaveError::writeFailedKeptAside(fs::path file, std::string errorText, const fs::path& copy,
                                                        const std::string& besideRefusal) {
    // The full stop before "Your" closes the failedTo sentence, which has none of its own.
    const auto text = failedTo("write", file, errorText) + ". Your unsaved edits were written to " + copy.string() +
                      placeOfCopy(besideRefusal) +
                      "; the project file keeps what it held at its last save, and the next save tries it again.";
    ProjectSaveError error{Kind::writeFailedKeptAside, std::move(file), std::move(errorText), 0, 0, text};
    error.copy_ = copy;
    error.besideRefusal_ = besideRefusal;
    return error;
}

// Composes the sentence again from the stored fields, since what() cannot be trimmed reliably. Its
// wording repeats that of changedElsewhere and writeFailedKeptAside without the advice to close
// the project or the promise of another save, so a change to either factory's text belongs here
// too. Calling it on its own result gives the same text.
ProjectSaveError ProjectSaveError::afterClose() const {
    std::string text;
    switch (kind()) {
        case Kind::changedElsewhere:
            text = changedText(file_) + " Your unsaved edits were written to " + copy_.string() +
                   placeOfCopy(besideRefusal_) +
                   ". To go on, open the project again to continue from the file on disk; take across from that "
                   "copy what you still need.";
            break;
        case Kind::writeFailedKeptAside:
            text = failedTo("write", file_, detail_) + ". Your unsaved edits were written to " + copy_.string() +
                   placeOfCopy(besideRefusal_) + "; the project file keeps what it held at its last save.";
            break;
        default:
            return *this;
    }
    ProjectSaveError closed{kind(), file_, detail_, inMemory_, onDisk_, text};
    // The constructor leaves these two empty. Without them the new error would lose its copy(),
    // and a further afterClose would name no place.
    closed.copy_ = copy_;
    closed.besideRefusal_ = besideRefusal_;
    return closed;
}

// The attempted path appears only in the text. copy() stays empty, because no edits were written
// there, and detail() holds why the copy failed.
ProjectSaveError ProjectSaveError::conflictCopyFailed(fs::path file, const fs::path& copy, std::string errorText) {
    const auto text = changedText(file) + " Your unsaved edits could not be written to " + copy.string() + " (" +
                      errorText + ") and stay open here only; the next save tries the copy again.";
    return {Kind::conflictCopyFailed, std::move(file), std::move(errorText), 0, 0, text};
}

}  // namespace dorvik
