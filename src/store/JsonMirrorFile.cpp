/*
 * Moves the raw bytes behind the load and save templates and turns failures into log lines. One
 * flag links the two directions: a failed read or decode sets it, and the next write moves the old
 * file away before putting new bytes in its place. A failed encode ends before write(), so the
 * file on disk stays as it was.
 */
#include "store/JsonMirrorFile.h"

#include "platform/Log.h"
#include "platform/base/AtomicFileWriter.h"
#include "platform/base/CappedFileReader.h"
#include "platform/base/FileSetAside.h"

namespace dorvik {
namespace fs = std::filesystem;

namespace {

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

JsonMirrorFile::JsonMirrorFile(fs::path file, Names names) : file_(std::move(file)), names_(std::move(names)) {}

std::optional<std::string> JsonMirrorFile::readBytes() {
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is gone counts as present
    // and goes on to the read instead of passing for a first launch.
    if (!fs::exists(fs::symlink_status(file_, ec))) return std::nullopt;  // first launch: nothing to say
    try {
        return CappedFileReader::read(file_, kMaxFileBytes);
    } catch (const FileError& e) {
        DORVIK_LOG_ERROR(names_.logCategory).noquote()
            << QStringLiteral("%1 read failed at %2: %3. Falling back to %4.")
                   .arg(qs(names_.label), qs(file_.filename().string()), log::reasonOf(e), qs(names_.emptyValue));
        setAsideBeforeWrite_ = true;
        return std::nullopt;
    }
}

void JsonMirrorFile::undecodable(const std::exception& e) {
    DORVIK_LOG_ERROR(names_.logCategory).noquote()
        << QStringLiteral("%1 decode failed at %2: %3. Falling back to %4.")
               .arg(qs(names_.label), qs(file_.filename().string()), log::reasonOf(e), qs(names_.emptyValue));
    setAsideBeforeWrite_ = true;
}

void JsonMirrorFile::unencodable(const std::exception& e) {
    DORVIK_LOG_ERROR(names_.logCategory).noquote()
        << QStringLiteral("%1 encode failed: %2").arg(qs(names_.label), log::reasonOf(e));
}

void JsonMirrorFile::write(const std::string& bytes) {
    try {
        if (setAsideBeforeWrite_) {
            // If this throws, the flag stays set and the write below is skipped: the unusable file
            // is not overwritten, and the next save tries again.
            const auto aside = setFileAside(file_, names_.setAsideSuffix);
            setAsideBeforeWrite_ = false;
            // substr(1) drops the suffix's first character for the message: ".unreadable" is
            // logged as "unreadable".
            if (aside)
                DORVIK_LOG_ERROR(names_.logCategory).noquote()
                    << QStringLiteral("%1: the %2 file was kept as %3")
                           .arg(qs(names_.label), qs(std::string_view(names_.setAsideSuffix).substr(1)),
                                qs(aside->filename().string()));
        }
        AtomicFileWriter::writeFile(file_, bytes);
    } catch (const std::exception& e) {
        DORVIK_LOG_ERROR(names_.logCategory).noquote()
            << QStringLiteral("%1 write failed at %2: %3")
                   .arg(qs(names_.label), qs(file_.filename().string()), log::reasonOf(e));
    }
}

}  // namespace dorvik
