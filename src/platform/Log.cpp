#include "platform/Log.h"

#include <QByteArray>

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

}  // namespace dorvik::log
