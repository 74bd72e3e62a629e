#include "platform/Log.h"

#include "model/JsonError.h"
#include "platform/base/FileError.h"

#include <QByteArray>

#include <filesystem>

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace dorvik::log {

QString categoryName(const QString& name) { return QStringLiteral("com.quivane.dorvik.") + name; }

const QLoggingCategory& category(const char* name) {
    // QLoggingCategory keeps a pointer to its name, so names live as long as their categories.
    struct Entry {
        QByteArray fullName;
        std::unique_ptr<QLoggingCategory> category;
    };
    static std::mutex mutex;
    static std::map<std::string, Entry> categories;
    std::lock_guard lock(mutex);
    auto it = categories.find(name);
    if (it == categories.end()) {
        Entry entry;
        entry.fullName = categoryName(QString::fromUtf8(name)).toUtf8();
        it = categories.emplace(name, std::move(entry)).first;
        it->second.category = std::make_unique<QLoggingCategory>(it->second.fullName.constData(), QtInfoMsg);
    }
    return *it->second.category;
}

QString reasonOf(const std::exception& error) {
    if (const auto* file = dynamic_cast<const FileError*>(&error)) return QString::fromStdString(file->reason());
    if (const auto* system = dynamic_cast<const std::filesystem::filesystem_error*>(&error))
        return QString::fromStdString(system->code().message());
    if (const auto* repeated = dynamic_cast<const JsonDuplicateKeyError*>(&error))
        return QStringLiteral("a key is repeated on line %1").arg(qulonglong(repeated->line()));
    QString reason = QString::fromUtf8(error.what());
    if (reason.endsWith(QLatin1Char('.'))) reason.chop(1);  // it goes inside a sentence of the log's own
    return reason;
}

}  // namespace dorvik::log
