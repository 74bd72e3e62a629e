#pragma once
// Test helpers: a temporary folder per test and media generated with the ffmpeg command.
#include <QStringList>

#include <filesystem>
#include <string>

namespace dorvik::test {

// A fresh folder removed at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Runs a program and returns its exit code (-1 when it could not start); output goes to `output`.
int runProgram(const QString& program, const QStringList& args, QString* output = nullptr, int timeoutMs = 120000);

// Generates a media file with `ffmpeg -y -hide_banner -loglevel error <args> <out>`; fails the test on error.
void generateMedia(const std::filesystem::path& out, const QStringList& args);

// A short H.264/AAC test clip (test pattern and sine tone).
void generateTestClip(const std::filesystem::path& out, double seconds = 2.0, int width = 320, int height = 240);

// Writes bytes to a file, creating folders.
void writeFile(const std::filesystem::path& path, const std::string& bytes);

// Reads a whole file.
std::string readFile(const std::filesystem::path& path);

}  // namespace dorvik::test
