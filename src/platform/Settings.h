#pragma once
// The user's preferences: one QSettings file, keys kept verbatim ("Quivane.Dorvik.…").
#include <QSettings>
#include <QString>
#include <QVariant>

#include <memory>

namespace dorvik {

class Settings {
public:
    // The application's preference store. Under QStandardPaths test mode it lives in the test folders.
    Settings();
    // A store backed by a given file (tests and tools).
    explicit Settings(const QString& filePath);

    QVariant value(const QString& key, const QVariant& fallback = {}) const;
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);
    bool contains(const QString& key) const;
    // Writes pending changes to the file; false when they could not be written.
    bool sync();

    // Where the preferences are stored.
    QString filePath() const;

private:
    std::unique_ptr<QSettings> settings_;
};

}  // namespace dorvik
