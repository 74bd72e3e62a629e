#pragma once
// A flush of the whole file system an open file is on: every file written there before the call reaches stable
// storage with one journal commit, where a sync per file costs a commit each. It also waits for every other
// writer on that disk, so a run pays it once per batch of files, never once per file.
#include <functional>

namespace dorvik {

// Flushes the file system of the open file `fd`; false when the flush reports an error, which it cannot pin on
// one file. Passed in where a batch of files is synced, so that a test can count the flushes.
using FileSystemFlush = std::function<bool(int fd)>;

// The system's flush (syncfs).
bool flushFileSystem(int fd) noexcept;

}  // namespace dorvik
