/*
 * Turns the outcome of an export batch into JSON text and puts that text on disk. encode checks
 * the batch id, then writes settings, counts and row entries in one pass, succeeded rows ahead of
 * failed and cancelled ones. write moves its arguments into a background job that calls encode and
 * then writes through the open folder or by path. A bad id, a JsonEncodeError and a FileError each
 * leave as a WriteError of their own kind.
 */
#include "export/ManifestWriter.h"

#include "model/JsonWriter.h"
#include "platform/Background.h"
#include "platform/base/AtomicFileWriter.h"
#include "platform/base/TemporaryName.h"
#include "platform/base/FileError.h"
#include "model/JsonError.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace dorvik::ManifestWriter {
namespace {

// An output path wins over whatever hdOutcome holds. Without one, only a recorded cancel gives
// "cancelled"; an empty hdOutcome does not equal it and ends as "failed".
std::string hdStatus(const ExportRowOutcome& row) {
    if (row.hdOutputPath) return "succeeded";
    return row.hdOutcome == RowOutcome::cancelled ? "cancelled" : "failed";
}

// The five keys every entry has.
void commonKeys(JsonWriter& w, const std::string& rowId, const std::string& parentVideoId,
                const std::optional<std::string>& subclipId, const std::string& destinationPath) {
    w.field("rowId", rowId);
    w.field("parentVideoId", parentVideoId);
    w.key("subclipId");
    // Written as null when there is no subclip, so a reader can count on the key.
    if (subclipId)
        w.value(*subclipId);
    else
        w.nullValue();
    w.field("destinationPath", destinationPath);
}

void succeededEntry(JsonWriter& w, const ExportRowOutcome& row, bool withHd) {
    w.beginObject();
    commonKeys(w, row.rowId, row.parentVideoId, row.subclipId, row.destinationPath);
    w.field("status", "succeeded");
    if (withHd) {
        w.optionalField("hdDestinationPath", row.hdDestinationPath);
        const std::string status = hdStatus(row);
        w.field("hdStatus", status);
        if (status == "failed") w.optionalField("hdError", row.hdError);
    }
    w.endObject();
}

void failedEntry(JsonWriter& w, const ExportRowFailure& row, bool withHd) {
    w.beginObject();
    commonKeys(w, row.rowId, row.parentVideoId, row.subclipId, row.destinationPath);
    w.field("status", row.cancelled ? "cancelled" : "failed");
    w.field("error", row.error);
    // A row without a planned HD path gets neither key, even in a batch that makes HD copies.
    if (withHd && row.hdDestinationPath) {
        w.field("hdDestinationPath", *row.hdDestinationPath);
        w.field("hdStatus", "not-attempted");
    }
    w.endObject();
}

}  // namespace

WriteError WriteError::invalidBatchId(const std::string& id) {
    return {Kind::invalidBatchId, "invalid batch id (must be alphanumeric/dash/underscore): " + id};
}

WriteError WriteError::serializationFailed(const std::string& reason) {
    return {Kind::serializationFailed, "manifest serialization failed: " + reason};
}

WriteError WriteError::ioFailed(const std::filesystem::path& file, const std::string& reason) {
    return {Kind::ioFailed, "manifest write failed at " + file.string() + ": " + reason};
}

// Plain ranges instead of std::isalnum, whose answer depends on the locale: "batch_07-a" passes,
// while "a/b", "a.b" and the empty id do not.
bool isValidBatchId(const std::string& id) {
    return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

std::string encode(const ExportBatchInput& input, const std::vector<ExportRowOutcome>& succeeded,
                   const std::vector<ExportRowFailure>& failed) {
    if (!isValidBatchId(input.batch.id)) throw WriteError::invalidBatchId(input.batch.id);
    const auto cancelled = std::count_if(failed.begin(), failed.end(), [](const auto& row) { return row.cancelled; });
    // An unset output mode compares unequal, so such a batch gets no HD keys, in step with the
    // primaryOnly written for it below.
    const bool withHd = input.batch.outputMode == OutputMode::primaryAndHd;

    // The naming options as the project file encodes them; a failure to encode them is recorded, not raised.
    std::optional<std::string> namingOptionsError;
    // A trial run whose text is thrown away; only whether it throws matters. Were the failure
    // first met inside the writer, it could end the whole manifest; found here, it leaves
    // namingOptions null with the reason beside it, and the rows are still recorded.
    try {
        encodeJsonText(input.batch.namingOptions);
    } catch (const std::exception& e) {
        namingOptionsError = std::string("naming options encode failed: ") + e.what();
    }

    std::string text;
    try {
        JsonWriter w(text, JsonWriter::Layout::sorted);
        w.beginObject();
        w.field("id", input.batch.id);
        w.field("completedAt", input.batch.completedAt.value_or(input.batch.createdAt));
        w.field("outputFolder", input.batch.outputFolder);
        w.field("mode", input.batch.mode);
        w.field("outputMode", input.batch.outputMode.value_or(OutputMode::primaryOnly));
        w.key("namingOptions");
        if (namingOptionsError)
            w.nullValue();
        else
            w.value(input.batch.namingOptions);
        w.key("namingOptionsError");
        if (namingOptionsError)
            w.value(*namingOptionsError);
        else
            w.nullValue();
        w.field("subclipHandleSeconds", input.batch.subclipHandleSeconds);
        w.field("includeWholeVideoSelects", input.batch.includeWholeVideoSelects);
        w.field("includeSubclipSelects", input.batch.includeSubclipSelects);
        w.field("succeededCount", static_cast<int64_t>(succeeded.size()));
        // The failed list holds cancelled rows too: 5 entries of which 2 are cancelled give
        // failedCount 3 and cancelledCount 2.
        w.field("failedCount", static_cast<int64_t>(failed.size()) - cancelled);
        w.field("cancelledCount", static_cast<int64_t>(cancelled));
        w.field("cancelled", cancelled > 0);
        w.key("rows");
        w.beginArray();
        for (const ExportRowOutcome& row : succeeded) succeededEntry(w, row, withHd);
        for (const ExportRowFailure& row : failed) failedEntry(w, row, withHd);
        w.endArray();
        w.endObject();
    } catch (const JsonEncodeError& e) {
        throw WriteError::serializationFailed(e.detail());
    }
    text += '\n';
    return text;
}

QCoro::Task<std::filesystem::path> write(ExportBatchInput input, std::vector<ExportRowOutcome> succeeded,
                                         std::vector<ExportRowFailure> failed, OpenFolder folder) {
    auto job = [input = std::move(input), succeeded = std::move(succeeded), failed = std::move(failed),
                folder = std::move(folder)] {
        // Comes before the name is built: encode throws on an id with a slash or a dot, so the
        // name cannot lead out of the folder, and no manifest has been started yet.
        const std::string text = encode(input, succeeded, failed);
        const std::string name = "manifest-" + input.batch.id + ".json";
        std::filesystem::path file = std::filesystem::path(input.batch.outputFolder) / name;
        try {
            if (folder) {
                AtomicFileWriter writer(folder, name, temporary_name::forReplacing(name));
                // Taken before the write, so that a failure in write or commit names the writer's
                // own target. If the constructor throws, the message has the path built from the
                // batch's folder.
                file = writer.target();
                writer.write(text);
                writer.commit();
            } else {
                AtomicFileWriter::writeFile(file, text);
            }
        } catch (const FileError& e) {
            throw WriteError::ioFailed(file, e.reason());
        }
        return file;
    };
    co_return co_await background::run(std::move(job));
}

}  // namespace dorvik::ManifestWriter
