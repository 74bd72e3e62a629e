#pragma once
// Test helpers: the Qt-free ones and media generated with the ffmpeg command.
#include "support/TempFiles.h"

#include <QStringList>

#include <filesystem>
#include <string>

namespace dorvik::test {

// Runs a program and returns its exit code (-1 when it could not start); output goes to `output`.
int runProgram(const QString& program, const QStringList& args, QString* output = nullptr, int timeoutMs = 120000);

// Generates a media file with `ffmpeg -y -hide_banner -loglevel error <args> <out>`; fails the test on error.
void generateMedia(const std::filesystem::path& out, const QStringList& args);

// A short H.264/AAC test clip (test pattern and sine tone).
void generateTestClip(const std::filesystem::path& out, double seconds = 2.0, int width = 320, int height = 240);

}  // namespace dorvik::test
