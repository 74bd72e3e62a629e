/*
 * Copies small generated files between temporary folders and checks three things: what landed,
 * which progress totals were reported and whether any ".tmp." file stayed behind. A copy is
 * written under a temporary name beside its destination and takes its real name only at the end,
 * so a failed or cancelled copy must leave an older destination as it was. The same path is driven
 * in its blocking form, as a batch of pending copies settled together, and as an awaited task.
 * Progress callbacks double as hooks that act in the middle of a copy.
 */
#include "import/ImportCopier.h"

#include "platform/base/TaskCancelled.h"
#include "platform/base/TemporaryName.h"
#include "support/Await.h"
#include "support/DriveKinds.h"
#include "support/MediaFixtures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

using namespace dorvik;
using namespace dorvik::test;
namespace fs = std::filesystem;

namespace {
// The content depends only on the size, so a test can compute the expected bytes again instead of
// keeping them. Values wrap at 256: the first three bytes are 7, 138 and 13.
std::string bytes(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 131 + 7);
    return s;
}
// Temporary copies are recognised by their prefix alone, so an empty result means no temporary is
// left, whatever other files the folder holds.
std::vector<std::string> hiddenFiles(const fs::path& folder) { return namesStartingWith(folder, ".tmp."); }
}  // namespace

TEST(ImportCopierTest, CopiesInChunksReportingRunningTotals) {
    TempDir dir;
    struct Case {
        size_t size;
        std::vector<uint64_t> progress;
    };
    // Progress comes once per chunk with the total so far. An empty file reports nothing, a file
    // of exactly one chunk has no extra call at its end, and two and a half chunks end with a
    // short third step to 2,621,440.
    for (const Case& c : {Case{0, {}}, Case{1'048'576, {1'048'576}},
                          Case{2'621'440, {1'048'576, 2'097'152, 2'621'440}}}) {
        const auto source = dir / ("src-" + std::to_string(c.size) + ".mov");
        // The folders "deep" and "er" do not exist on the first pass, so the copy has to create
        // the missing parents itself.
        const auto destination = dir / "deep" / "er" / ("copy-" + std::to_string(c.size) + ".mov");
        writeFile(source, bytes(c.size));
        std::vector<uint64_t> calls;
        ImportCopier::copyBlocking(source, destination, [&](uint64_t n) { calls.push_back(n); });
        EXPECT_EQ(calls, c.progress);
        EXPECT_EQ(readFile(destination), bytes(c.size));
        EXPECT_TRUE(hiddenFiles(destination.parent_path()).empty());
    }
}

TEST(ImportCopierTest, ReplacesOrRefusesAnExistingDestination) {
    TempDir dir;
    const auto source = dir / "a.mov";
    const auto destination = dir / "b.mov";
    writeFile(source, "new");
    writeFile(destination, "old");
    try {
        // With refuse and no function for a next name, a taken destination is an error.
        ImportCopier::copyBlocking(source, destination, {}, {}, ImportCopier::Existing::refuse);
        ADD_FAILURE() << "replaced";
    } catch (const ImportCopier::CopyError& e) {
        EXPECT_EQ(e.kind(), ImportCopier::CopyError::Kind::renameFailed);
        EXPECT_EQ(std::string(e.what()), "Rename failed for b.mov: File exists");
    }
    // The refusal comes at the rename, after the data was written, so both the old file and the
    // removal of the temporary need checking.
    EXPECT_EQ(readFile(destination), "old");
    EXPECT_TRUE(hiddenFiles(dir.path()).empty());
    // Without the last argument an existing destination is replaced.
    ImportCopier::copyBlocking(source, destination, {});
    EXPECT_EQ(readFile(destination), "new");
}

// On every drive that can rename at all, also those without the no-replace rename or hard links.
TEST(ImportCopierTest, ANameTakenDuringTheCopyMovesItToTheNextFreeName) {
    for (const DriveKind& kind : kDriveKinds) {
        SCOPED_TRACE(kind.what);
        const DriveCalls::ScopedRefusals refusals(kind.refusals);
        TempDir dir;
        const auto source = dir / "a.mov";
        // Three chunks make sure the callback runs while data is still to be copied.
        writeFile(source, bytes(3 * ImportCopier::kChunkSize));
        writeFile(dir / "b (2).mov", "taken before");
        // Someone writes the destination's name while the copy is under way.
        ImportCopier::Progress takeName = [&](uint64_t) {
            // Only the first call finds the name free and writes, so the later chunks leave the
            // other file alone.
            if (!fs::exists(dir / "b.mov")) writeFile(dir / "b.mov", "written meanwhile");
        };
        std::vector<std::string> offered;
        ImportCopier::NextName next = [&](const fs::path& taken) {
            // The count drives the numbering: the first refusal, of "b.mov", offers "b (2).mov",
            // which is taken too, and the second offers "b (3).mov".
            offered.push_back(taken.filename().string());
            return taken.parent_path() / ("b (" + std::to_string(offered.size() + 1) + ").mov");
        };
        const fs::path landed = ImportCopier::copyBlocking(source, dir / "b.mov", takeName, {},
                                                           ImportCopier::Existing::refuse, next);
        EXPECT_EQ(landed, dir / "b (3).mov");
        EXPECT_EQ(offered, (std::vector<std::string>{"b.mov", "b (2).mov"}));
        EXPECT_EQ(readFile(dir / "b.mov"), "written meanwhile");
        EXPECT_EQ(readFile(dir / "b (2).mov"), "taken before");
        EXPECT_EQ(readFile(landed), bytes(3 * ImportCopier::kChunkSize));
        EXPECT_TRUE(hiddenFiles(dir.path()).empty());
    }
}

// A batch is written first and settled afterwards: nothing is in place before the settling, every copy then
// lands under its name or the next free one, a taken name without a next one fails alone, and a copy dropped
// unsettled leaves nothing behind.
TEST(ImportCopierTest, PendingCopiesLandOnlyWhenSettledAndInOrder) {
    TempDir dir;
    const auto media = dir / "media";
    std::vector<ImportCopier::PendingCopy> pending;
    for (const char* name : {"a.mov", "b.mov", "c.mov", "d.mov"}) {
        writeFile(dir / name, std::string(name) + bytes(ImportCopier::kChunkSize + 5));
        std::vector<uint64_t> calls;
        pending.push_back(ImportCopier::copyPending(dir / name, media / name, [&](uint64_t n) { calls.push_back(n); }));
        // Each file is its five-character name plus a chunk and five bytes, hence a second step of
        // ten bytes.
        EXPECT_EQ(calls, (std::vector<uint64_t>{ImportCopier::kChunkSize, ImportCopier::kChunkSize + 10}));
    }
    // All four copies are already complete on disk, but under temporary names only.
    EXPECT_EQ(hiddenFiles(media).size(), 4u);
    EXPECT_FALSE(fs::exists(media / "a.mov")) << "nothing is in place before the settling";
    writeFile(media / "b.mov", "taken meanwhile");
    writeFile(media / "c.mov", "taken meanwhile");
    // Destroying a pending copy removes its temporary file, which the count below shows.
    pending.pop_back();  // d is dropped
    EXPECT_EQ(hiddenFiles(media).size(), 3u);

    std::vector<ImportCopier::PendingCopy*> batch;
    // The batch points into the vector, so the vector must not change until settling is done.
    for (auto& p : pending) batch.push_back(&p);
    // The index is the position in the batch: 0 for a, 1 for b, 2 for c. An empty function means
    // there is no other name to try.
    const auto next = [](std::size_t i) -> ImportCopier::NextName {
        if (i == 2) return {};  // c gives up when its name is taken
        return [](const fs::path& taken) { return taken.parent_path() / ("2 " + taken.filename().string()); };
    };
    // Outcomes come back in batch order. A copy that fails has no path and carries its message in
    // its own entry instead of throwing, so the others still land.
    const auto landed = ImportCopier::PendingCopy::settleAll(batch, ImportCopier::Existing::refuse, next);
    ASSERT_EQ(landed.size(), 3u);
    EXPECT_EQ(landed[0].path, media / "a.mov");
    EXPECT_EQ(landed[1].path, media / "2 b.mov");
    EXPECT_FALSE(landed[2].path);
    EXPECT_EQ(landed[2].error, "Rename failed for c.mov: File exists");
    EXPECT_EQ(readFile(media / "a.mov"), "a.mov" + bytes(ImportCopier::kChunkSize + 5));
    EXPECT_EQ(readFile(media / "2 b.mov"), "b.mov" + bytes(ImportCopier::kChunkSize + 5));
    EXPECT_EQ(readFile(media / "b.mov"), "taken meanwhile");
    EXPECT_EQ(readFile(media / "c.mov"), "taken meanwhile");
    EXPECT_FALSE(fs::exists(media / "d.mov"));
    // The pending objects are still alive here, so settling itself must have removed the temporary
    // of c, which failed.
    EXPECT_TRUE(hiddenFiles(media).empty());
}

TEST(ImportCopierTest, TemporaryNameLiesBesideTheDestination) {
    TempDir dir;
    const auto source = dir / "a";
    writeFile(source, bytes(10));
    std::vector<std::string> seen;
    // The temporary exists only during the copy, so the folder is listed from inside the progress
    // callback.
    ImportCopier::copyBlocking(source, dir / "noext", [&](uint64_t) { seen = hiddenFiles(dir.path()); });
    ASSERT_EQ(seen.size(), 1u);
    const temporary_name::Writer& self = temporary_name::thisWriter();
    // The name carries the process, machine and boot of its writer, which writerOf reads back
    // below.
    const std::string prefix = ".tmp." + std::to_string(self.pid) + "-" + self.machine + "-" + self.boot + ".";
    EXPECT_TRUE(seen[0].starts_with(prefix)) << seen[0];
    EXPECT_EQ(seen[0].size(), prefix.size() + 36) << "no extension to keep";
    EXPECT_EQ(temporary_name::writerOf(seen[0]), self) << "a name a later sweep takes for the application's own";
    // After the prefix and 36 further characters comes the destination's extension, its letter
    // case unchanged.
    EXPECT_EQ(ImportCopier::temporaryName("x/clip.MOV").substr(prefix.size() + 36), ".MOV");
}

TEST(ImportCopierTest, CancellationStopsAfterTheChunkInFlight) {
    TempDir dir;
    const auto source = dir / "big.mov";
    const auto destination = dir / "out.mov";
    writeFile(source, bytes(3 * 1'048'576));
    writeFile(destination, "old");
    auto stop = StopFlag::make();
    std::vector<uint64_t> calls;
    EXPECT_THROW(ImportCopier::copyBlocking(source, destination,
                                            [&](uint64_t n) {
                                                // The stop is requested during the first report, so
                                                // exactly one total of three may be recorded.
                                                calls.push_back(n);
                                                stop->requestStop();
                                            },
                                            stop),
                 TaskCancelled);
    EXPECT_EQ(calls, std::vector<uint64_t>{1'048'576});
    EXPECT_EQ(readFile(destination), "old");
    EXPECT_TRUE(hiddenFiles(dir.path()).empty());

    // Already cancelled: nothing is read.
    calls.clear();
    // The flag stays set from the first copy, so this one must throw before any report.
    EXPECT_THROW(ImportCopier::copyBlocking(source, destination, [&](uint64_t n) { calls.push_back(n); }, stop),
                 TaskCancelled);
    EXPECT_TRUE(calls.empty());
}

TEST(ImportCopierTest, FailuresNameTheRightFile) {
    TempDir dir;
    const auto source = dir / "a.mov";
    writeFile(source, "x");
    // Only the start of the message is compared, because the rest is the system's reason. An
    // exception of another type is not caught here and fails the test.
    const auto expectError = [](const std::function<void()>& run, ImportCopier::CopyError::Kind kind,
                                const std::string& start) {
        try {
            run();
            ADD_FAILURE() << "no error";
        } catch (const ImportCopier::CopyError& e) {
            EXPECT_EQ(e.kind(), kind);
            EXPECT_TRUE(std::string(e.what()).starts_with(start)) << e.what();
        }
    };
    expectError([&] { ImportCopier::copyBlocking(dir / "missing.mov", dir / "b.mov", {}); },
                ImportCopier::CopyError::Kind::sourceUnreadable, "Cannot read missing.mov: ");
    writeFile(dir / "file", "not a folder");
    // The parent is a regular file, so no folder can be made there.
    expectError([&] { ImportCopier::copyBlocking(source, dir / "file" / "b.mov", {}); },
                ImportCopier::CopyError::Kind::destinationUnwritable, "Cannot write to b.mov: ");
    // A folder that exists but takes no new files, even for the superuser: the destination, never the
    // temporary file, and the reason the system gives for refusing a new file there.
    const int refused = ::open("/proc/self/probe.mov", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_LT(refused, 0);
    // Read errno before any other call that could overwrite it.
    const std::string reason = std::generic_category().message(errno);
    try {
        ImportCopier::copyBlocking(source, "/proc/self/b.mov", {});
        ADD_FAILURE() << "no error";
    } catch (const ImportCopier::CopyError& e) {
        EXPECT_EQ(e.kind(), ImportCopier::CopyError::Kind::destinationUnwritable);
        // The message gives the file name alone, while path() keeps the full destination.
        EXPECT_EQ(std::string(e.what()), "Cannot write to b.mov: " + reason);
        EXPECT_EQ(e.path(), fs::path("/proc/self/b.mov"));
    }
    // A source that opens but fails to read: the error names the destination.
    expectError([&] { ImportCopier::copyBlocking("/proc/self/mem", dir / "c.mov", {}); },
                ImportCopier::CopyError::Kind::writeFailed, "Write failed for c.mov: ");
    // Failing after the destination was opened for writing must leave neither the real name nor a
    // temporary.
    EXPECT_FALSE(fs::exists(dir / "c.mov"));
    EXPECT_TRUE(hiddenFiles(dir.path()).empty());
}

TEST(ImportCopierTest, AsyncCopyRethrowsTheCopyError) {
    TempDir dir;
    writeFile(dir / "a.mov", bytes(100));
    test::await(ImportCopier::copy(dir / "a.mov", dir / "b.mov", {}));
    EXPECT_EQ(readFile(dir / "b.mov"), bytes(100));
    // The error reaches the awaiting caller with its own type.
    EXPECT_THROW(test::await(ImportCopier::copy(dir / "none.mov", dir / "c.mov", {})), ImportCopier::CopyError);
}
