#pragma once
// The machine-readable record of an export batch, "manifest-<batch id>.json" in the output folder: the batch's
// settings and counts and one entry per planned row. Pretty-printed JSON with every object's keys sorted and
// slashes escaped, written atomically.
#include "export/ExportBatchInput.h"
#include "export/ExportRowFailure.h"
#include "export/ExportRowOutcome.h"
#include "platform/base/KindedError.h"
#include "platform/base/OpenFolder.h"

#include <QCoro/QCoroTask>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace dorvik {

namespace ManifestWriter {

enum class WriteErrorKind { invalidBatchId, serializationFailed, ioFailed };

class WriteError : public KindedError<WriteErrorKind> {
public:
    static WriteError invalidBatchId(const std::string& id);
    static WriteError serializationFailed(const std::string& reason);
    static WriteError ioFailed(const std::filesystem::path& file, const std::string& reason);

private:
    WriteError(Kind kind, const std::string& text) : KindedError(kind, text) {}
};

// True for a non-empty id of ASCII letters, digits, "-" and "_" only, so the manifest's name stays one plain
// file name inside the output folder.
bool isValidBatchId(const std::string& id);

// The manifest's text. Throws WriteError invalidBatchId or serializationFailed.
std::string encode(const ExportBatchInput& input, const std::vector<ExportRowOutcome>& succeeded,
                   const std::vector<ExportRowFailure>& failed);

// Writes "manifest-" + batch id + ".json" into the output folder on the background pool, replacing a manifest
// of that name whole, and gives its path. Written through `folder` when it is open (the run's output folder, see
// OpenFolder), else into the folder the batch names. Throws WriteError.
QCoro::Task<std::filesystem::path> write(ExportBatchInput input, std::vector<ExportRowOutcome> succeeded,
                                         std::vector<ExportRowFailure> failed, OpenFolder folder = {});

}  // namespace ManifestWriter

}  // namespace dorvik
