#include "export/ManifestWriter.h"

#include "model/JsonWriter.h"
#include "platform/Background.h"
#include "platform/base/AtomicFileWriter.h"
#include "platform/base/FileError.h"
#include "platform/base/Text.h"

#include <boost/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

namespace dorvik::ManifestWriter {
namespace {

namespace json = boost::json;

// Pretty-printed with every object's keys in ascending byte order and "/" escaped, so that two manifests of the
// same batch compare equal byte for byte.
class SortedPrinter {
public:
    explicit SortedPrinter(std::string& out) : out_(out) {}

    void print(const json::value& v, int depth) {
        switch (v.kind()) {
            case json::kind::null: out_ += "null"; break;
            case json::kind::bool_: out_ += v.get_bool() ? "true" : "false"; break;
            case json::kind::int64: out_ += std::to_string(v.get_int64()); break;
            case json::kind::uint64: out_ += std::to_string(v.get_uint64()); break;
            case json::kind::double_: number(v.get_double()); break;
            case json::kind::string: string(v.get_string()); break;
            case json::kind::array: array(v.get_array(), depth); break;
            case json::kind::object: object(v.get_object(), depth); break;
        }
    }

private:
    void newline(int depth) {
        out_ += '\n';
        out_.append(static_cast<std::size_t>(depth) * 2, ' ');
    }

    void number(double d) {
        if (!std::isfinite(d)) throw WriteError::serializationFailed("a number is not finite");
        if (d == std::trunc(d) && std::fabs(d) < 1e15) {
            out_ += std::to_string(static_cast<int64_t>(d));
            return;
        }
        char buffer[32];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, d).ptr;
        out_.append(buffer, end);
    }

    void string(std::string_view s) {
        if (!text::isValidUtf8(s)) throw WriteError::serializationFailed("a text is not valid UTF-8");
        out_ += '"';
        for (const char c : s) {
            switch (c) {
                case '"': out_ += "\\\""; break;
                case '\\': out_ += "\\\\"; break;
                case '/': out_ += "\\/"; break;
                case '\b': out_ += "\\b"; break;
                case '\f': out_ += "\\f"; break;
                case '\n': out_ += "\\n"; break;
                case '\r': out_ += "\\r"; break;
                case '\t': out_ += "\\t"; break;
                default:
                    if (static_cast<unsigned char>(c) < 0x20) {
                        static constexpr char hex[] = "0123456789abcdef";
                        out_ += "\\u00";
                        out_ += hex[(c >> 4) & 0xf];
                        out_ += hex[c & 0xf];
                    } else {
                        out_ += c;
                    }
            }
        }
        out_ += '"';
    }

    void array(const json::array& a, int depth) {
        if (a.empty()) {
            out_ += "[]";
            return;
        }
        out_ += '[';
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (i) out_ += ',';
            newline(depth + 1);
            print(a[i], depth + 1);
        }
        newline(depth);
        out_ += ']';
    }

    void object(const json::object& o, int depth) {
        if (o.empty()) {
            out_ += "{}";
            return;
        }
        std::vector<const json::key_value_pair*> members;
        for (const auto& member : o) members.push_back(&member);
        std::sort(members.begin(), members.end(),
                  [](const auto* a, const auto* b) { return a->key() < b->key(); });
        out_ += '{';
        for (std::size_t i = 0; i < members.size(); ++i) {
            if (i) out_ += ',';
            newline(depth + 1);
            string(members[i]->key());
            out_ += " : ";
            print(members[i]->value(), depth + 1);
        }
        newline(depth);
        out_ += '}';
    }

    std::string& out_;
};

json::value optionalText(const std::optional<std::string>& text) {
    return text ? json::value(*text) : json::value(nullptr);
}

std::string hdStatus(const ExportRowOutcome& row) {
    if (row.hdOutputPath) return "succeeded";
    return row.hdOutcome == RowOutcome::cancelled ? "cancelled" : "failed";
}

json::object succeededEntry(const ExportRowOutcome& row, bool withHd) {
    json::object entry{{"rowId", row.rowId},
                       {"parentVideoId", row.parentVideoId},
                       {"subclipId", optionalText(row.subclipId)},
                       {"destinationPath", row.destinationPath},
                       {"status", "succeeded"}};
    if (withHd) {
        if (row.hdDestinationPath) entry["hdDestinationPath"] = *row.hdDestinationPath;
        const std::string status = hdStatus(row);
        entry["hdStatus"] = status;
        if (status == "failed" && row.hdError) entry["hdError"] = *row.hdError;
    }
    return entry;
}

json::object failedEntry(const ExportRowFailure& row, bool withHd) {
    json::object entry{{"rowId", row.rowId},
                       {"parentVideoId", row.parentVideoId},
                       {"subclipId", optionalText(row.subclipId)},
                       {"destinationPath", row.destinationPath},
                       {"status", row.cancelled ? "cancelled" : "failed"},
                       {"error", row.error}};
    if (withHd && row.hdDestinationPath) {
        entry["hdDestinationPath"] = *row.hdDestinationPath;
        entry["hdStatus"] = "not-attempted";
    }
    return entry;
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

bool isValidBatchId(const std::string& id) {
    return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

std::string encode(const ExportBatchInput& input, const std::vector<ExportRowOutcome>& succeeded,
                   const std::vector<ExportRowFailure>& failed) {
    if (!isValidBatchId(input.batchId)) throw WriteError::invalidBatchId(input.batchId);
    const auto cancelled = std::count_if(failed.begin(), failed.end(), [](const auto& row) { return row.cancelled; });
    const bool withHd = input.outputMode == OutputMode::primaryAndHd;

    json::array rows;
    for (const ExportRowOutcome& row : succeeded) rows.emplace_back(succeededEntry(row, withHd));
    for (const ExportRowFailure& row : failed) rows.emplace_back(failedEntry(row, withHd));

    // The naming options read back from the project file's own encoding, so they match a project's bytes.
    json::value namingOptions = nullptr;
    json::value namingOptionsError = nullptr;
    try {
        json::value parsed = json::parse(encodeJsonText(input.namingOptions));
        if (!parsed.is_object()) throw std::runtime_error("the naming options are not an object");
        namingOptions = std::move(parsed);
    } catch (const std::exception& e) {
        namingOptionsError = std::string("naming options encode failed: ") + e.what();
    }

    const json::object manifest{
        {"id", input.batchId},
        {"completedAt", encodeISO8601Date(input.completedAt)},
        {"outputFolder", input.outputFolder},
        {"mode", std::string(toString(input.mode))},
        {"outputMode", std::string(toString(input.outputMode))},
        {"namingOptions", std::move(namingOptions)},
        {"namingOptionsError", std::move(namingOptionsError)},
        {"subclipHandleSeconds", input.subclipHandleSeconds},
        {"includeWholeVideoSelects", input.includeWholeVideoSelects},
        {"includeSubclipSelects", input.includeSubclipSelects},
        {"succeededCount", static_cast<int64_t>(succeeded.size())},
        {"failedCount", static_cast<int64_t>(failed.size()) - cancelled},
        {"cancelledCount", static_cast<int64_t>(cancelled)},
        {"cancelled", cancelled > 0},
        {"rows", std::move(rows)},
    };
    std::string text;
    SortedPrinter(text).print(manifest, 0);
    text += '\n';
    return text;
}

QCoro::Task<std::filesystem::path> write(ExportBatchInput input, std::vector<ExportRowOutcome> succeeded,
                                         std::vector<ExportRowFailure> failed) {
    auto job = [input = std::move(input), succeeded = std::move(succeeded), failed = std::move(failed)] {
        const std::string text = encode(input, succeeded, failed);
        const std::filesystem::path file =
            std::filesystem::path(input.outputFolder) / ("manifest-" + input.batchId + ".json");
        try {
            AtomicFileWriter::writeFile(file, text);
        } catch (const FileError& e) {
            throw WriteError::ioFailed(file, e.reason());
        }
        return file;
    };
    co_return co_await background::run(std::move(job));
}

}  // namespace dorvik::ManifestWriter
