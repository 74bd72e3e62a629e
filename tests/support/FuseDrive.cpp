/*
 * Mounts small FUSE drives by running the system's own tools, and takes them down again. `mount`
 * and `viewOf` first check what the machine offers and give a reason instead of a drive when
 * something is lacking. The object exists before anything is acquired, so an early return lets the
 * destructor undo whatever was reached. `mounted_`, `pulledOut_` and `loopDevice_` record what is
 * left to undo.
 */
#include "support/FuseDrive.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <vector>

extern char** environ;

namespace dorvik::test {
namespace {

namespace fs = std::filesystem;

// Runs a program found on PATH with its output discarded; its exit status, or -1 when it could not start.
int run(std::vector<std::string> args) {
    // The pointers lead into the strings of `args`, which must stay unchanged until the spawn; the
    // closing null ends the list as exec requires.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return -1;
    int status = 0;
    // waitpid also returns -1 when a signal interrupts it, so it is called again until the child's
    // status is in.
    while (::waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The first line a command prints, or empty.
std::string firstLine(const std::string& command) {
    // Only the first 255 characters of the line fit. A failed command shows as empty output, since
    // its exit status is not looked at.
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {};
    std::array<char, 256> buffer{};
    std::string line = std::fgets(buffer.data(), int(buffer.size()), pipe) ? buffer.data() : "";
    ::pclose(pipe);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
}

// `command -v` is a shell builtin, hence the `sh`; `program` goes into the script unquoted, so it
// must be a plain name.
bool onPath(const std::string& program) { return run({"sh", "-c", "command -v " + program}) == 0; }

}  // namespace

std::unique_ptr<FuseDrive> FuseDrive::mount(Format format, std::string& whyNot) {
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        whyNot = "no usable /dev/fuse on this machine";
        return nullptr;
    }
    if (::geteuid() != 0) {
        whyNot = "mounting a drive image takes root here";
        return nullptr;
    }
    const bool exfat = format == Format::exFAT;
    // The list depends on the format, and the first program missing from it is the one named in
    // `whyNot`.
    for (const std::string& program : exfat ? std::vector<std::string>{"mkfs.exfat", "mount.exfat-fuse", "losetup"}
                                           : std::vector<std::string>{"mkfs.vfat", "fusefat"}) {
        if (!onPath(program)) {
            whyNot = program + " is not installed (Debian packages exfat-fuse, exfatprogs, fusefat, dosfstools)";
            return nullptr;
        }
    }
    std::unique_ptr<FuseDrive> drive(new FuseDrive());
    const fs::path image = drive->dir_ / "drive.img";
    drive->mountPoint_ = drive->dir_ / "mnt";
    fs::create_directories(drive->mountPoint_);
    // The file is sized first because mkfs lays the file system out over the size it finds;
    // truncate leaves it sparse, so the 64 MiB take up hardly any disk until written.
    if (run({"truncate", "-s", "64M", image.string()}) != 0 ||
        run(exfat ? std::vector<std::string>{"mkfs.exfat", "-L", "CARD", image.string()}
                  : std::vector<std::string>{"mkfs.vfat", "-F", "32", image.string()}) != 0) {
        whyNot = "the drive image could not be made";
        return nullptr;
    }
    if (exfat) {
        // exfat-fuse mounts a block device only: the image goes through a loop device. Tests running at once may
        // race for the same free device: try again.
        for (int attempt = 0; attempt < 5 && drive->loopDevice_.empty(); ++attempt) {
            if (attempt > 0) ::usleep(200'000);
            // losetup prints the device it attached, such as /dev/loop3. Storing it in the drive
            // at once means it is detached even if the mount that follows fails.
            drive->loopDevice_ = firstLine("losetup --find --show '" + image.string() + "' 2>/dev/null");
        }
        if (drive->loopDevice_.empty()) {
            whyNot = "no loop device for the exFAT image";
            return nullptr;
        }
        // The helper puts itself in the background once the mount stands, so its exit status tells
        // whether the mount worked.
        drive->mounted_ = run({"mount.exfat-fuse", drive->loopDevice_, drive->mountPoint_.string()}) == 0;
    } else {
        drive->mounted_ = run({"fusefat", "-o", "rw+", image.string(), drive->mountPoint_.string()}) == 0;
    }
    if (!drive->mounted_) {
        whyNot = exfat ? "mount.exfat-fuse could not mount the image" : "fusefat could not mount the image";
        return nullptr;
    }
    return drive;
}

std::unique_ptr<FuseDrive> FuseDrive::viewOf(const fs::path& folder, std::string& whyNot) {
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        whyNot = "no usable /dev/fuse on this machine";
        return nullptr;
    }
    if (!onPath("bindfs")) {
        whyNot = "bindfs is not installed (Debian package bindfs)";
        return nullptr;
    }
    // `loopDevice_` stays empty for a view, so its destructor has only the mount to undo.
    std::unique_ptr<FuseDrive> view(new FuseDrive());
    view->mountPoint_ = view->dir_ / "view";
    fs::create_directories(view->mountPoint_);
    view->mounted_ = run({"bindfs", folder.string(), view->mountPoint_.string()}) == 0;
    if (!view->mounted_) {
        whyNot = "bindfs could not mount the folder";
        return nullptr;
    }
    return view;
}

namespace {

// The process whose command line names `mountPoint`: the drive's daemon; 0 when none is found.
pid_t daemonOf(const fs::path& mountPoint) {
    std::error_code ec;
    // The error code overloads keep a failing directory walk from throwing; it ends the loop and
    // gives 0. A process that exits meanwhile reads as an empty command line and matches nothing.
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string pid = it->path().filename().string();
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream file(it->path() / "cmdline", std::ios::binary);
        std::string arguments((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // The arguments in cmdline are separated by NUL bytes; as spaces they make one line of
        // text to search. The test's own process is passed over, as `pullOut` kills whatever is
        // returned.
        std::replace(arguments.begin(), arguments.end(), '\0', ' ');
        if (arguments.find(mountPoint.string()) != std::string::npos && std::stoi(pid) != ::getpid())
            return pid_t(std::stoi(pid));
    }
    return 0;
}

}  // namespace

bool FuseDrive::pullOut() {
    if (!mounted_ || pulledOut_) return false;
    const pid_t daemon = daemonOf(mountPoint_);
    if (daemon == 0 || ::kill(daemon, SIGKILL) != 0) return false;
    // SIGKILL takes effect asynchronously. Signal 0 only asks whether the process still exists,
    // for up to 50 × 20 ms, one second of waiting, before the mount is undone.
    for (int attempt = 0; attempt < 50 && ::kill(daemon, 0) == 0; ++attempt) ::usleep(20'000);
    // A dead daemon leaves its mount in place, and calls on the path would fail until it is
    // detached. If both commands fail, `pulledOut_` stays false and the destructor still tries to
    // unmount.
    pulledOut_ = run({"fusermount", "-u", "-z", mountPoint_.string()}) == 0 ||
                 run({"umount", "-l", mountPoint_.string()}) == 0;
    return pulledOut_;
}

bool FuseDrive::unmountLazily() {
    if (!mounted_ || pulledOut_) return false;
    // The daemon is left running, which is why files already open keep working. Setting
    // `pulledOut_` stops the destructor from unmounting the path again, and makes a later
    // `pullOut` return false.
    pulledOut_ =
        run({"fusermount", "-u", "-z", mountPoint_.string()}) == 0 || run({"umount", "-l", mountPoint_.string()}) == 0;
    return pulledOut_;
}

// The order matters: the mount goes before the loop device that carries it, and both before
// `dir_`, which is destroyed only after this body has run. The retries wait at most 50 × 100 ms,
// five seconds.
FuseDrive::~FuseDrive() {
    if (mounted_ && !pulledOut_) {
        // The drive's daemon may still be settling the last write: try a few times.
        for (int attempt = 0; attempt < 50 && run({"fusermount", "-u", mountPoint_.string()}) != 0; ++attempt)
            ::usleep(100'000);
    }
    // This also runs after `pullOut` or a failed mount, as the device was attached separately from
    // the mount.
    if (!loopDevice_.empty()) run({"losetup", "--detach", loopDevice_});
}

}  // namespace dorvik::test
