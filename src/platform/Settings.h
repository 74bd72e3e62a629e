#pragma once
// The user's preferences: one QSettings file, keys kept verbatim ("Quivane.Dorvik.…"). A change is kept in memory at
// once and written to the file behind, on a worker of its own, never on the caller's thread: a write and its sync
// wait for the disk, which a busy one makes the window wait for (a hand-off remembering its folder as it starts).
#include <QSettings>
#include <QString>
#include <QVariant>

#include <atomic>
#include <memory>

namespace dorvik {

class SerialExecutor;

class Settings {
public:
    // The application's preference store. Under QStandardPaths test mode it lives in the test folders.
    Settings();
    // A store backed by a given file (tests and tools).
    explicit Settings(const QString& filePath);
    // Waits for a write under way; what is still unwritten is written here.
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    QVariant value(const QString& key, const QVariant& fallback = {}) const;
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);
    bool contains(const QString& key) const;
    // Writes pending changes to the file now, on this thread; false when they could not be written. For a save
    // the user waits to hear about.
    bool sync();

    // Where the preferences are stored.
    QString filePath() const;

private:
    void writeBehind();

    std::unique_ptr<QSettings> settings_;
    std::unique_ptr<SerialExecutor> writer_;  // made with the first change
    std::shared_ptr<std::atomic<bool>> writeQueued_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace dorvik
