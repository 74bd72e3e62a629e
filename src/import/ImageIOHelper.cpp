/*
 * Encodes an image as JPEG in memory, writes the bytes to a uniquely named temporary file in the
 * target's folder, and renames that over the target. A failure at any step before the rename
 * leaves an existing target as it was.
 */
#include "import/ImageIOHelper.h"

#include "platform/base/FileDescriptor.h"
#include "platform/base/Uuid.h"

#include <QBuffer>
#include <QImageWriter>

#include <cmath>
#include <fcntl.h>
#include <unistd.h>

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

}  // namespace

// The base class is initialised before the members, so the message is built from the path before
// it is moved away.
WriteError::WriteError(Kind kind, std::filesystem::path target)
    : std::runtime_error(describe(kind, target)), kind_(kind), target_(std::move(target)) {}

// Quality is a fraction: 0.85 becomes 85. A failed open or encode throws WriteError, a failed
// rename filesystem_error.
void writeJPEG(const QImage& image, const std::filesystem::path& target, double quality) {
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);  // a missing folder shows up at the open
    // In the target's own folder, because rename() cannot cross filesystems.
    const auto temporary = target.parent_path() / (".tmp-" + newUuidString() + ".jpg");

    FileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!fd) throw WriteError(WriteError::Kind::destinationCreateFailed, target);

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    // The encoder takes whole percent steps.
    writer.setQuality(static_cast<int>(std::lround(quality * 100)));
    const bool encoded = !image.isNull() && writer.write(image);
    // Stops at the first failure. The bytes are synced before the rename, so the target's name is
    // not given to data still unwritten.
    const bool written = encoded && writeFully(fd.get(), bytes.constData(), static_cast<size_t>(bytes.size())) &&
                         ::fsync(fd.get()) == 0 && fd.reset() == 0;
    if (!written) {
        fd.reset();
        std::filesystem::remove(temporary, ec);
        throw WriteError(WriteError::Kind::finalizeFailed, target);
    }
    // rename() replaces an existing target in one step.
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        // Taken before the removal, whose own system calls could overwrite the error.
        const std::error_code renameError = lastError();
        std::filesystem::remove(temporary, ec);
        throw std::filesystem::filesystem_error("rename", temporary, target, renameError);
    }
}

}  // namespace dorvik::ImageIOHelper
