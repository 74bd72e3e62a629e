/*
 * Runs external programs to completion and builds media with ffmpeg on top of that.
 * `generateTestClip` only composes arguments, `generateMedia` adds the common options and the
 * output path, and `runProgram` merges both output streams so that a failure can show ffmpeg's own
 * message.
 */
#include "support/Fixtures.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace dorvik::test {

int runProgram(const QString& program, const QStringList& args, QString* output, int timeoutMs) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForStarted(10000)) return -1;
    process.waitForFinished(timeoutMs);
    if (output) *output = QString::fromUtf8(process.readAll());
    if (process.exitStatus() != QProcess::NormalExit) return -1;
    return process.exitCode();
}

void generateMedia(const std::filesystem::path& out, const QStringList& args) {
    // ffmpeg does not create missing folders for its output.
    std::filesystem::create_directories(out.parent_path());
    QStringList all{"-y", "-hide_banner", "-loglevel", "error", "-nostdin"};
    all << args << QString::fromStdString(out.string());
    QString output;
    const int code = runProgram("ffmpeg", all, &output);
    // A fatal assertion returns only from this function: the caller goes on, and the output file
    // may then be missing.
    ASSERT_EQ(code, 0) << "ffmpeg failed: " << output.toStdString();
}

void generateTestClip(const std::filesystem::path& out, double seconds, int width, int height) {
    const QString dur = QString::number(seconds);
    generateMedia(out, {"-f", "lavfi", "-i", QString("testsrc2=size=%1x%2:rate=30:duration=%3").arg(width).arg(height).arg(dur),
                        "-f", "lavfi", "-i", QString("sine=frequency=440:sample_rate=48000:duration=%1").arg(dur),
                        "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "30",
                        "-c:a", "aac", "-shortest"});
}

}  // namespace dorvik::test
