#pragma once
// One JSON file of the application's own that mirrors a value kept in memory (a list of recent projects, the
// approved media roots, …): read once, then rewritten whole, atomically, after every change. A file that is
// there but cannot be used is never overwritten: it is set aside beside itself before the first write.
// Failures are logged, never thrown: the value in memory carries on for the run.
#include "model/JsonRead.h"
#include "model/JsonWriter.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace dorvik {

class JsonMirrorFile {
public:
    struct Names {
        const char* logCategory;
        std::string label;           // leads every log line: "registry"
        std::string setAsideSuffix;  // ".unreadable": the kept file is "<name>.unreadable" ("-2", … when taken)
        std::string emptyValue;      // "empty recents": what the run falls back to
    };

    // Above this size the file is not read; it is set aside like an undecodable one.
    static constexpr std::uint64_t kMaxFileBytes = 64ull * 1024 * 1024;

    JsonMirrorFile(std::filesystem::path file, Names names);

    // The decoded file; a missing file reads as T{} silently, an unusable one (unreadable, too large, undecodable)
    // as T{} with a log line that says why.
    template <class T, class Decode>
    T load(Decode decode) {
        const std::optional<std::string> bytes = readBytes();
        if (!bytes) return T{};
        try {
            return decode(std::string_view(*bytes));
        } catch (const std::exception& e) {
            undecodable(e);
            return T{};
        }
    }
    template <class T>
    T load() {
        return load<T>([](std::string_view bytes) { return decodeJsonText<T>(bytes); });
    }

    // Writes the whole value, first setting aside a file that could not be used.
    template <class T, class Encode>
    void save(const T& value, Encode encode) {
        std::string bytes;
        try {
            bytes = encode(value);
        } catch (const std::exception& e) {
            unencodable(e);
            return;
        }
        write(bytes);
    }
    template <class T>
    void save(const T& value) {
        save(value, [](const T& v) { return encodeJsonText(v); });
    }

    const std::filesystem::path& file() const { return file_; }

private:
    std::optional<std::string> readBytes();
    void undecodable(const std::exception& e);
    void unencodable(const std::exception& e);
    void write(const std::string& bytes);

    std::filesystem::path file_;
    Names names_;
    bool setAsideBeforeWrite_ = false;
};

}  // namespace dorvik
