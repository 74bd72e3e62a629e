#include "model/DiskGuardMemo.h"

#include <ctime>
#include <functional>

namespace dorvik {
namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;

// The step in which a file system stamps modification times. Linux stamps from the coarse clock; a stamp without
// a fraction comes from a file system that keeps whole seconds, two on some.
std::int64_t timestampTick(const FileIdentity& identity) {
    if (identity.modifiedNanoseconds == 0) return 2 * kNanosecondsPerSecond;
    timespec resolution{};
    if (::clock_getres(CLOCK_REALTIME_COARSE, &resolution) != 0) return kNanosecondsPerSecond;
    return resolution.tv_sec * kNanosecondsPerSecond + resolution.tv_nsec;
}

}  // namespace

DiskGuardMemo::Digest DiskGuardMemo::Digest::of(std::string_view bytes) {
    return {bytes.size(), std::hash<std::string_view>{}(bytes)};
}

DiskGuardMemo::Version DiskGuardMemo::versionOf(const FileIdentity& identity, std::string_view bytes) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    const std::int64_t nowNs = now.tv_sec * kNanosecondsPerSecond + now.tv_nsec;
    const std::int64_t modifiedNs = identity.modifiedSeconds * kNanosecondsPerSecond + identity.modifiedNanoseconds;
    // Until the clock has left the tick of the last change, another change may still get the same stamp.
    return {identity, Digest::of(bytes), nowNs < modifiedNs + timestampTick(identity)};
}

DiskGuardMemo::Entry* DiskGuardMemo::entryFor(const std::filesystem::path& file) {
    return entry_ && entry_->file == file ? &*entry_ : nullptr;
}

const DiskGuardMemo::Entry* DiskGuardMemo::entryFor(const std::filesystem::path& file) const {
    return entry_ && entry_->file == file ? &*entry_ : nullptr;
}

std::optional<DiskGuardMemo::Counts> DiskGuardMemo::countsIfUnchanged(const std::filesystem::path& file) const {
    const Entry* entry = entryFor(file);
    if (!entry || !entry->counts) return std::nullopt;
    if (FileIdentity::ofPathAfresh(file) != entry->version.identity) return std::nullopt;
    return entry->counts;
}

std::optional<DiskGuardMemo::Counts> DiskGuardMemo::counts(const std::filesystem::path& file) const {
    const Entry* entry = entryFor(file);
    return entry ? entry->counts : std::nullopt;
}

const DiskGuardMemo::Version* DiskGuardMemo::version(const std::filesystem::path& file) const {
    const Entry* entry = entryFor(file);
    return entry ? &entry->version : nullptr;
}

void DiskGuardMemo::remember(const std::filesystem::path& file, const Version& version, std::optional<Counts> counts) {
    entry_ = Entry{file, version, counts, false, std::nullopt};
    keptAside_.reset();
}

void DiskGuardMemo::reidentify(const std::filesystem::path& file, const FileIdentity& identity) {
    if (Entry* entry = entryFor(file)) {
        // The same bytes under a new identity: judged again, as if just read.
        const Digest digest = entry->version.digest;
        entry->version = versionOf(identity, {});
        entry->version.digest = digest;
    }
}

void DiskGuardMemo::learnCounts(const std::filesystem::path& file, const FileIdentity& identity, Counts counts) {
    if (Entry* entry = entryFor(file); entry && entry->version.identity == identity) entry->counts = counts;
}

void DiskGuardMemo::forget(const std::filesystem::path& file) {
    if (entryFor(file)) entry_.reset();
    if (keptAside_ && keptAside_->first == file) keptAside_.reset();
}

const DiskGuardMemo::ConflictCopy* DiskGuardMemo::conflict(const std::filesystem::path& file) const {
    const Entry* entry = entryFor(file);
    return entry && entry->copy ? &*entry->copy : nullptr;
}

bool DiskGuardMemo::inConflict(const std::filesystem::path& file) const {
    const Entry* entry = entryFor(file);
    return entry && entry->conflicted;
}

void DiskGuardMemo::enterConflict(const std::filesystem::path& file, std::optional<ConflictCopy> copy) {
    if (Entry* entry = entryFor(file)) {
        entry->conflicted = true;
        if (copy) entry->copy = std::move(copy);
    }
}

const DiskGuardMemo::ConflictCopy* DiskGuardMemo::keptAside(const std::filesystem::path& file) const {
    return keptAside_ && keptAside_->first == file ? &keptAside_->second : nullptr;
}

void DiskGuardMemo::keepAside(const std::filesystem::path& file, ConflictCopy copy) {
    keptAside_.emplace(file, std::move(copy));
}

}  // namespace dorvik
