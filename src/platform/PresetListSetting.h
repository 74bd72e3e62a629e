#pragma once
// A list of the user's presets kept as JSON bytes under one preference key (the colour presets, the reframe
// presets). A stored value that the reader refuses (bad JSON, a repeated key, a missing field) is never lost under
// a new list: the first read that meets it writes its bytes to a file of their own in the application's data folder
// ("<name>.unreadable.json", then "-2", "-3", … never replacing one) and only then takes them off the key, and the
// screen that shows the presets is told once where they went. Bytes that could not be kept stay under the key, and
// no save replaces them. GUI thread, like the preferences.
#include "model/JsonRead.h"
#include "model/JsonWriter.h"
#include "platform/base/KindedError.h"

#include <QByteArray>
#include <QString>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dorvik {

class Settings;

enum class PresetListSaveErrorKind {
    unencodable,        // the list could not be written as JSON; nothing was stored
    unreadableNotKept,  // the stored list could not be read nor kept aside, so it was not replaced
    notWritten,         // the preferences file could not be written; the stored list is as it was
};

class PresetListSaveError : public KindedError<PresetListSaveErrorKind> {
public:
    // "The color preset could not be saved: …", `what` naming the kind of preset ("color", "reframe").
    PresetListSaveError(Kind kind, std::string_view what);
};

class PresetListSetting {
public:
    // What became of a stored list that could not be read: the file its bytes were kept in, or none when they could
    // not be kept (they are still under the key).
    struct Unreadable {
        std::optional<std::filesystem::path> keptAs;
        friend bool operator==(const Unreadable&, const Unreadable&) = default;
    };

    struct Names {
        QString key;                   // "Quivane.Dorvik.ColorPresets"
        std::string keptName;          // "color-presets": the kept file is "color-presets.unreadable.json"
        std::string what;              // "color", in the sentences of the save errors
        const char* logCategory;       // "ColorPresets"
    };

    // The settings must outlive the list; unreadable lists are kept in `keptFolder` (made when needed).
    PresetListSetting(Settings& settings, std::filesystem::path keptFolder, Names names);

    // The stored list in stored order; empty when none is stored or it cannot be read (and is then kept aside).
    template <class T>
    std::vector<T> load() {
        const std::optional<Stored> stored = storedValue();
        if (!stored) return {};
        std::vector<T> list;
        const auto read = [&list](std::string_view bytes) { list = decodeJsonText<std::vector<T>>(bytes); };
        if (const std::optional<QString> why = unreadableReason(*stored, read)) {
            keepAside(stored->bytes, *why);
            return {};
        }
        return list;
    }

    // Replaces the stored list, first keeping aside a stored value that cannot be read. Throws PresetListSaveError,
    // leaving the stored value as it was.
    template <class T>
    void save(const std::vector<T>& list) {
        std::string text;
        try {
            text = encodeJsonText(list);
        } catch (const std::exception&) {
            throw PresetListSaveError(PresetListSaveErrorKind::unencodable, names_.what);
        }
        store(text, [](std::string_view bytes) { (void)decodeJsonText<std::vector<T>>(bytes); });
    }

    // What became of the last unreadable list met, handed out once.
    std::optional<Unreadable> takeUnreadable();

    // The first file name an unreadable list is kept under.
    std::filesystem::path keptFile() const;

private:
    static std::string_view view(const QByteArray& bytes) {
        return std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    // The value under the key: its bytes, and whether it is the data value a save writes.
    struct Stored {
        QByteArray bytes;
        bool data = true;
    };
    // None when nothing is stored, or a value of a kind that holds no text.
    std::optional<Stored> storedValue() const;
    // Why `read` (which throws when it cannot) refuses the value, in words fit for the log; none when it reads it.
    static std::optional<QString> unreadableReason(const Stored& stored,
                                                   const std::function<void(std::string_view)>& read);
    // Writes bytes the reader refused for `why` to a new kept file, then takes them off the key. False when they
    // could not be kept.
    bool keepAside(const QByteArray& bytes, const QString& why);
    // Writes `text` under the key once what is there is readable (by `read`, which throws if not) or kept.
    void store(const std::string& text, const std::function<void(std::string_view)>& read);

    Settings& settings_;
    std::filesystem::path keptFolder_;
    Names names_;
    std::optional<Unreadable> unreadable_;
};

}  // namespace dorvik
