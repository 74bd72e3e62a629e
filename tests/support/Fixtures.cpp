#include "support/Fixtures.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

namespace dorvik::test {

TempDir::TempDir() {
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = base / ("dorvik-test-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        std::error_code ec;
        if (std::filesystem::create_directory(candidate, ec)) {
            path_ = std::filesystem::canonical(candidate);
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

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
    std::filesystem::create_directories(out.parent_path());
    QStringList all{"-y", "-hide_banner", "-loglevel", "error", "-nostdin"};
    all << args << QString::fromStdString(out.string());
    QString output;
    const int code = runProgram("ffmpeg", all, &output);
    ASSERT_EQ(code, 0) << "ffmpeg failed: " << output.toStdString();
}

void generateTestClip(const std::filesystem::path& out, double seconds, int width, int height) {
    const QString dur = QString::number(seconds);
    generateMedia(out, {"-f", "lavfi", "-i", QString("testsrc2=size=%1x%2:rate=30:duration=%3").arg(width).arg(height).arg(dur),
                        "-f", "lavfi", "-i", QString("sine=frequency=440:sample_rate=48000:duration=%1").arg(dur),
                        "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "30",
                        "-c:a", "aac", "-shortest"});
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

}  // namespace dorvik::test
