#include "model/DiskGuardMemo.h"

namespace dorvik {

std::optional<DiskGuardMemo::Counts> DiskGuardMemo::countsIfUnchanged(const std::filesystem::path& file) const {
    if (!entry_ || entry_->file != file) return std::nullopt;
    if (FileIdentity::ofPath(file) != entry_->identity) return std::nullopt;
    return entry_->counts;
}

void DiskGuardMemo::remember(const std::filesystem::path& file, const std::optional<FileIdentity>& identity,
                             Counts counts) {
    if (!identity) {
        forget(file);
        return;
    }
    entry_ = Entry{file, *identity, counts};
}

void DiskGuardMemo::forget(const std::filesystem::path& file) {
    if (entry_ && entry_->file == file) entry_.reset();
}

}  // namespace dorvik
