#include "platform/ImageIOHelper.h"

#include "model/CacheFiles.h"
#include "platform/base/AtomicFileWriter.h"
#include "platform/base/FileError.h"
#include "platform/base/TemporaryName.h"

#include <QBuffer>
#include <QImageWriter>

#include <unistd.h>

#include <cmath>
#include <optional>
#include <string_view>

namespace dorvik::ImageIOHelper {

namespace {
std::string describe(WriteError::Kind kind, const std::filesystem::path& target) {
    switch (kind) {
        case WriteError::Kind::destinationCreateFailed:
            return "Could not open image destination at " + target.string() + ".";
        case WriteError::Kind::finalizeFailed: return "Image encoder failed to finalize " + target.string() + ".";
    }
    return {};
}

QByteArray encode(const QImage& image, const std::filesystem::path& target, double quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    // The encoder takes whole percent steps.
    writer.setQuality(static_cast<int>(std::lround(quality * 100)));
    if (image.isNull() || !writer.write(image)) throw WriteError(WriteError::Kind::finalizeFailed, target);
    return bytes;
}

}  // namespace

WriteError::WriteError(Kind kind, std::filesystem::path target)
    : KindedError(kind, describe(kind, target)), target_(std::move(target)) {}

void writeJPEG(const QImage& image, const std::filesystem::path& target, double quality) {
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);  // a missing folder shows up at the open
    // Every failure below leaves the writer uncommitted, which removes its temporary file.
    std::optional<AtomicFileWriter> out;
    try {
        out.emplace(target, temporary_name::forNewFile("jpg"));
    } catch (const FileError&) {
        throw WriteError(WriteError::Kind::destinationCreateFailed, target);
    }

    const QByteArray bytes = encode(image, target, quality);
    try {
        out->write(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    } catch (const FileError&) {
        throw WriteError(WriteError::Kind::finalizeFailed, target);
    }
    const std::filesystem::path temporary = out->temporaryPath();
    // The commit replaces an existing target in one step.
    try {
        out->commit();
    } catch (const FileError& e) {
        throw std::filesystem::filesystem_error("rename", temporary, target, e.code());
    }
}

void writeCacheJPEG(const QImage& image, const std::filesystem::path& cache, const std::filesystem::path& file,
                    double quality) {
    const QByteArray bytes = encode(image, file, quality);
    try {
        cache_files::replace(cache, file, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    } catch (const FileError&) {
        throw WriteError(WriteError::Kind::destinationCreateFailed, file);
    }
}

}  // namespace dorvik::ImageIOHelper
