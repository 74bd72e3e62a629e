/*
 * Reads, checks and replaces one preference value that holds a list, and moves a value the reader
 * refuses into a file. Loading and saving both go through storedValue and unreadableReason, and
 * call keepAside when a reason comes back; a save then sets the new bytes and syncs, putting the
 * former value back if the sync fails. keepAside records its outcome in unreadable_, which
 * takeUnreadable hands over and clears.
 */
#include "platform/PresetListSetting.h"

#include "platform/Log.h"
#include "platform/Settings.h"
#include "platform/base/AtomicFileWriter.h"

#include <QStringList>
#include <QVariant>

#include <system_error>

namespace dorvik {
namespace fs = std::filesystem;

namespace {

std::string sentence(PresetListSaveErrorKind kind, std::string_view what) {
    const std::string lead = "The " + std::string(what) + " preset could not be saved: ";
    switch (kind) {
        case PresetListSaveErrorKind::unencodable: return lead + "the preset list could not be encoded.";
        case PresetListSaveErrorKind::unreadableNotKept:
            return lead + "the saved presets could not be read, nor kept aside, so they were left as they are.";
        case PresetListSaveErrorKind::notWritten: return lead + "the preferences file could not be written.";
    }
    return lead;
}

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

PresetListSaveError::PresetListSaveError(Kind kind, std::string_view what) : KindedError(kind, sentence(kind, what)) {}

PresetListSetting::PresetListSetting(Settings& settings, fs::path keptFolder, Names names)
    : settings_(settings), keptFolder_(std::move(keptFolder)), names_(std::move(names)) {}

fs::path PresetListSetting::keptFile() const { return keptFolder_ / (names_.keptName + ".unreadable.json"); }

std::optional<PresetListSetting::Unreadable> PresetListSetting::takeUnreadable() {
    std::optional<Unreadable> taken = std::move(unreadable_);
    // A moved-from optional still counts as holding a value, so without the reset a second call
    // would return a leftover record instead of none.
    unreadable_.reset();
    return taken;
}

std::optional<PresetListSetting::Stored> PresetListSetting::storedValue() const {
    const QVariant value = settings_.value(names_.key);
    if (!value.isValid()) return std::nullopt;
    switch (value.typeId()) {
        case QMetaType::QByteArray: return Stored{value.toByteArray(), true};
        // Not what a save writes (an edited preferences file): kept like any other list that cannot be read.
        case QMetaType::QString: return Stored{value.toString().toUtf8(), false};
        // QSettings splits an unquoted INI value at its commas, so the text a,b arrives as two
        // strings; joining them gives a,b back to keep.
        case QMetaType::QStringList: return Stored{value.toStringList().join(QLatin1Char(',')).toUtf8(), false};
        default: return std::nullopt;
    }
}

// Both outcomes are recorded in unreadable_; load ignores the result, while store gives up the
// save on false.
bool PresetListSetting::keepAside(const QByteArray& bytes, const QString& why) {
    std::optional<fs::path> kept;
    try {
        std::error_code ignored;
        fs::create_directories(keptFolder_, ignored);  // a folder that cannot be made fails the write below
        AtomicFileWriter writer(keptFile());
        writer.write(view(bytes));
        // The target itself is the first name, so the counter is raised before use: the first
        // taken name leads to -2, and -1000 is the last one tried. The empty path after that makes
        // the commit throw, which ends in the catch below with the value still under its key.
        int n = 1;
        writer.commitWithoutReplacing([this, &n](const fs::path&) {
            if (++n > 1000) return fs::path();
            return keptFolder_ / (names_.keptName + ".unreadable-" + std::to_string(n) + ".json");
        });
        kept = writer.target();
    } catch (const std::exception& e) {
        DORVIK_LOG_ERROR(names_.logCategory).noquote()
            << QStringLiteral("stored %1 presets could not be read (%2), nor kept aside: %3")
                   .arg(qs(names_.what), why, log::reasonOf(e));
        unreadable_ = Unreadable{};
        return false;
    }
    // Off the key only while it still holds what was kept.
    if (const auto now = storedValue(); now && now->bytes == bytes) {
        settings_.remove(names_.key);
        settings_.sync();  // a failure leaves the value to be kept once more at the next launch
    }
    DORVIK_LOG_ERROR(names_.logCategory).noquote()
        << QStringLiteral("stored %1 presets could not be read (%2); they were kept as %3")
               .arg(qs(names_.what), why, qs(kept->filename().string()));
    unreadable_ = Unreadable{kept};
    return true;
}

// The check comes before setValue, since the new text would otherwise overwrite the only copy of a
// list that could not be read.
void PresetListSetting::store(const std::string& text, const std::function<void(std::string_view)>& read) {
    if (const auto stored = storedValue()) {
        std::optional<QString> why = unreadableReason(*stored, read);
        if (why && !keepAside(stored->bytes, *why))
            throw PresetListSaveError(PresetListSaveErrorKind::unreadableNotKept, names_.what);
    }
    // Read after keepAside, which may have emptied the key: a failed sync then restores that
    // emptiness, not the refused bytes, which are already in their file.
    const QVariant previous = settings_.value(names_.key);
    settings_.setValue(names_.key, QByteArray::fromStdString(text));
    if (!settings_.sync()) {
        // The new list stays only in memory: take it back, so that no reader lists a preset that is not saved.
        if (previous.isValid())
            settings_.setValue(names_.key, previous);
        else
            settings_.remove(names_.key);
        DORVIK_LOG_ERROR(names_.logCategory).noquote()
            << QStringLiteral("%1 presets could not be written to %2")
                   .arg(qs(names_.what), log::privateArg(settings_.filePath()));
        throw PresetListSaveError(PresetListSaveErrorKind::notWritten, names_.what);
    }
}

std::optional<QString> PresetListSetting::unreadableReason(const Stored& stored,
                                                          const std::function<void(std::string_view)>& read) {
    // Text that would parse is refused too, because a save writes a byte array only.
    if (!stored.data) return QStringLiteral("the stored value is not data");
    try {
        read(view(stored.bytes));
        return std::nullopt;
    } catch (const std::exception& e) {
        return log::reasonOf(e);
    }
}

}  // namespace dorvik
