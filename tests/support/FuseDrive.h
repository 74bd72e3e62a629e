#pragma once
// A card or drive of the FAT family, mounted through FUSE from an image file the way such drives answer on many
// machines and shares: no no-replace rename, no hard links, names without " * < > ? |, and (FAT32) no modes. Or a
// second mount of a folder of this disk, a FUSE view (bindfs with its default options) that, as a share's client does,
// keeps the attributes it was told for a while. Tests that need one skip, saying why, where the machine cannot mount
// it.
#include "support/TempFiles.h"

#include <filesystem>
#include <memory>
#include <string>

namespace dorvik::test {

class FuseDrive {
public:
    // exFAT through exfat-fuse (on a loop device, as it asks for a block device), FAT32 through fusefat.
    enum class Format { exFAT, fat32 };

    // A fresh, empty drive of 64 MiB; none, with the reason in `whyNot`, where the machine cannot mount one.
    static std::unique_ptr<FuseDrive> mount(Format format, std::string& whyNot);
    // A view of `folder` through bindfs; none, with the reason in `whyNot`, where the machine cannot mount one.
    static std::unique_ptr<FuseDrive> viewOf(const std::filesystem::path& folder, std::string& whyNot);
    ~FuseDrive();
    FuseDrive(const FuseDrive&) = delete;
    FuseDrive& operator=(const FuseDrive&) = delete;

    // Pulls the drive out from under whoever has it open, as a card taken out without ejecting it: its daemon is
    // killed, so every call on what was open there fails, and the mount is lazily undone, so that its path is the
    // empty folder of the disk below again. False when it could not be done.
    bool pullOut();
    // Unmounts the drive lazily, as `fusermount -u -z` does: what is open there still reaches it, while its path is
    // the empty folder of the disk below again. False when it could not be done.
    bool unmountLazily();

    // Where the drive is mounted.
    const std::filesystem::path& path() const { return mountPoint_; }
    std::filesystem::path operator/(const std::string& name) const { return mountPoint_ / name; }

private:
    FuseDrive() = default;

    TempDir dir_;
    std::filesystem::path mountPoint_;
    std::string loopDevice_;
    bool mounted_ = false;
    bool pulledOut_ = false;
};

}  // namespace dorvik::test

// Declares `drive`, a mounted FuseDrive of the format, or skips the test saying why.
#define DORVIK_FUSE_DRIVE_OR_SKIP(drive, format)                                          \
    std::string drive##WhyNot;                                                            \
    const auto drive = ::dorvik::test::FuseDrive::mount((format), drive##WhyNot);         \
    if (!drive) GTEST_SKIP() << "needs a FUSE drive: " << drive##WhyNot

// Declares `view`, a FuseDrive::viewOf(folder), or skips the test saying why.
#define DORVIK_FUSE_VIEW_OR_SKIP(view, folder)                                   \
    std::string view##WhyNot;                                                    \
    const auto view = ::dorvik::test::FuseDrive::viewOf((folder), view##WhyNot); \
    if (!view) GTEST_SKIP() << "needs a FUSE view: " << view##WhyNot
