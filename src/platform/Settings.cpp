#include "platform/Settings.h"

#include <QStandardPaths>

namespace dorvik {
namespace {
QString defaultSettingsPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Quivane/Quivane Dorvik.conf");
}
}  // namespace

Settings::Settings() : Settings(defaultSettingsPath()) {}

Settings::Settings(const QString& filePath)
    : settings_(std::make_unique<QSettings>(filePath, QSettings::IniFormat)) {}

QVariant Settings::value(const QString& key, const QVariant& fallback) const { return settings_->value(key, fallback); }

void Settings::setValue(const QString& key, const QVariant& value) { settings_->setValue(key, value); }

void Settings::remove(const QString& key) { settings_->remove(key); }

bool Settings::contains(const QString& key) const { return settings_->contains(key); }

bool Settings::sync() {
    settings_->sync();
    return settings_->status() == QSettings::NoError;
}

QString Settings::filePath() const { return settings_->fileName(); }

}  // namespace dorvik
