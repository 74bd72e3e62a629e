#pragma once
// The file-system calls that some drives refuse although the usual Linux disks take them: the no-replace rename
// (FUSE mounts, network shares), the hard link (FAT, exFAT, many shares), the change of a file's mode (drives
// without POSIX modes), the advisory lock (NFS without its lock service, some FUSE and SMB mounts) and the change of
// a file's size (FAT32 under its FUSE driver refuses even the size the file has). They are made here and nowhere else,
// so that a test can play such a drive on any disk. The stats are made here too, so that a test can count who asks a
// drive what it holds, and play a second mount of a folder that answers them from what it cached.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace dorvik {

class DriveCalls {
public:
    // renameat2 with RENAME_NOREPLACE, linkat without flags: 0 on success, else -1 with errno set.
    static int renameNoReplace(int fromFolder, const char* from, int toFolder, const char* to) noexcept;
    static int hardLink(int fromFolder, const char* from, int toFolder, const char* to) noexcept;
    // fchmod of a file the application made. A drive that keeps no POSIX modes refuses it (ENOSYS, EPERM,
    // ENOTSUP): that counts as done, the file having the mode the drive gives every file. 0 on success, else -1
    // with errno set.
    static int changeMode(int fd, mode_t mode) noexcept;
    // fcntl with F_OFD_SETLK or F_OFD_SETLKW, and ftruncate: 0 on success, else -1 with errno set.
    static int lock(int fd, int command, struct flock* region) noexcept;
    static int truncate(int fd, off_t size) noexcept;
    // stat: what a path names now, links followed. A drive that stops answering holds it as long as it does, which
    // is why a window's painting asks what it learnt off its thread instead. 0 on success, else -1 with errno set.
    static int examine(const char* path, struct stat* out) noexcept;
    // fstat of an open file: what the file system last told of it, which a second mount of a folder (a FUSE view) or
    // a network client may answer from attributes it cached before another writer replaced or rewrote the file.
    static int examineOpen(int fd, struct stat* out) noexcept;
    // The same, asked of the file system itself (statx with AT_STATX_FORCE_SYNC): a FUSE view or a network client
    // revalidates what it cached, and the size it then knows bounds the reads that follow (a stale size cuts them
    // short). On a local disk it costs what fstat does. 0 on success, else -1 with errno set.
    static int examineOpenAfresh(int fd, struct stat* out) noexcept;

    // The error numbers a drive answers the calls with; 0 makes the call.
    struct Refusals {
        int renameNoReplace = 0;
        int hardLink = 0;
        int changeMode = 0;
        int lock = 0;
        int truncate = 0;
    };

    // For tests: counts the calls made here on the thread that made it, while it lives (the window's thread while
    // it paints, say, which must make none).
    class ThreadCount {
    public:
        ThreadCount();
        ~ThreadCount();
        ThreadCount(const ThreadCount&) = delete;
        ThreadCount& operator=(const ThreadCount&) = delete;
        int calls() const { return calls_; }

    private:
        int calls_ = 0;
        int* previous_;  // a count this one lies inside
    };

    // For tests: while it lives, this thread's stats of a path, and plain stats of a file open at that path, answer as
    // the first one of the path answered: a second mount of the folder whose attribute cache still holds the file
    // as it first saw it, however another writer replaced it since. Forced stats (examineOpenAfresh) are made.
    class ScopedStaleAnswers {
    public:
        ScopedStaleAnswers();
        ~ScopedStaleAnswers();
        ScopedStaleAnswers(const ScopedStaleAnswers&) = delete;
        ScopedStaleAnswers& operator=(const ScopedStaleAnswers&) = delete;

    private:
        struct Cache;
        Cache* previous_;
        Cache* cache_;
    };

    // Which threads a test's refusals reach: every thread (one drive for all), or the thread that made them alone (one
    // instance's own mount of a drive that another instance reaches another way).
    enum class Reach { everyThread, thisThread };

    // For tests: while it lives, each call with an error number fails with it, without being made. A thread's own
    // refusals stand in for those of every thread.
    class ScopedRefusals {
    public:
        explicit ScopedRefusals(Refusals refusals, Reach reach = Reach::everyThread);
        ~ScopedRefusals();
        ScopedRefusals(const ScopedRefusals&) = delete;
        ScopedRefusals& operator=(const ScopedRefusals&) = delete;

    private:
        Reach reach_;
        Refusals previous_;
        bool previousOwn_ = false;
    };
};

}  // namespace dorvik
