#include "platform/Settings.h"

#include "platform/Log.h"
#include "platform/SerialExecutor.h"

#include <QEvent>
#include <QStandardPaths>

namespace dorvik {
namespace {

QString defaultSettingsPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Quivane/Quivane Dorvik.conf");
}

// QSettings writes its file soon after a change, on the thread it belongs to, from an event it posts to itself:
// that event is dropped here, and Settings writes behind instead.
class UnsyncedSettings : public QSettings {
public:
    using QSettings::QSettings;

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::UpdateRequest) return true;
        return QSettings::event(event);
    }
};

}  // namespace

Settings::Settings() : Settings(defaultSettingsPath()) {}

Settings::Settings(const QString& filePath)
    : settings_(std::make_unique<UnsyncedSettings>(filePath, QSettings::IniFormat)) {}

Settings::~Settings() {
    writer_.reset();  // runs the write still queued
    settings_->sync();
}

QVariant Settings::value(const QString& key, const QVariant& fallback) const { return settings_->value(key, fallback); }

void Settings::setValue(const QString& key, const QVariant& value) {
    settings_->setValue(key, value);
    writeBehind();
}

void Settings::remove(const QString& key) {
    settings_->remove(key);
    writeBehind();
}

bool Settings::contains(const QString& key) const { return settings_->contains(key); }

bool Settings::sync() {
    settings_->sync();
    return settings_->status() == QSettings::NoError;
}

QString Settings::filePath() const { return settings_->fileName(); }

void Settings::writeBehind() {
    if (writeQueued_->exchange(true)) return;  // the write queued will take this change too
    if (!writer_) writer_ = std::make_unique<SerialExecutor>("settings");
    writer_->post([queued = writeQueued_, file = settings_->fileName()] {
        queued->store(false);
        // QSettings objects of one file share its unwritten changes: a second one here writes them.
        QSettings writing(file, QSettings::IniFormat);
        writing.sync();
        if (writing.status() != QSettings::NoError)
            DORVIK_LOG_ERROR("Settings").noquote()
                << QStringLiteral("the preferences could not be written to %1").arg(log::privateArg(file));
    });
}

}  // namespace dorvik
