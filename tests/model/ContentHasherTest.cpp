/*
 * Compares full hashes and quick fingerprints of files on disk with digests of the same bytes held
 * in memory or with fixed known values. The expected fingerprint is built here from its parts: the
 * first MiB, the last MiB and the file size, or the whole content and the size for short files.
 * Failure tests catch the thrown error as a value, then check its kind and, where it matters, its
 * text.
 */
#include "model/ContentHasher.h"
#include "support/TempFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>

using namespace dorvik;

namespace {

constexpr std::size_t MiB = 1024 * 1024;

// A seeded xorshift sequence, so the same size and seed give the same bytes. Xorshift cannot leave
// a state of zero, so without the + 1 seed 0 would give zero bytes throughout.
std::string patterned(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& c : bytes) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        c = static_cast<char>(x);
    }
    return bytes;
}

// The size as eight bytes, lowest first, as it enters the fingerprint: 1000 is 0x3E8, giving E8 03
// and six zero bytes.
std::string sizeSuffix(std::uint64_t size) {
    std::string out(8, '\0');
    for (int i = 0; i < 8; ++i) out[static_cast<std::size_t>(i)] = static_cast<char>(size >> (8 * i));
    return out;
}

std::string hexOf(std::string_view bytes) {
    return ContentHasher::hex(ContentHasher::sha256(bytes));
}

// Returns the HashError that the call throws. If nothing is thrown, the test is already marked as
// failed and the returned value just lets it continue; other exception types pass through.
ContentHasher::HashError hashFailure(auto&& call) {
    try {
        call();
    } catch (const ContentHasher::HashError& e) {
        return e;
    }
    ADD_FAILURE() << "hashing did not fail";
    return {ContentHasher::HashError::Kind::readFailed, {}, {}, ""};
}

}  // namespace

TEST(ContentHasher, HexFormIsLowerCaseTwoDigitsPerByte) {
    EXPECT_EQ(hexOf("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    const auto parts = ContentHasher::hexByteStrings(ContentHasher::sha256(""));
    ASSERT_EQ(parts.size(), 32u);
    EXPECT_EQ(parts[0], "e3");
    EXPECT_EQ(parts[31], "55");
}

TEST(ContentHasher, EmptyFile) {
    test::TempDir dir;
    test::writeFile(dir / "empty", "");
    EXPECT_EQ(ContentHasher::sha256Hex(dir / "empty"),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // Without content the size alone is hashed, eight zero bytes, so the result differs from the
    // plain digest of nothing.
    EXPECT_EQ(ContentHasher::quickFingerprint(dir / "empty"),
              "af5570f5a1810b7af78caf4bc70a660f0df51e42baf91d4de5b2328de0e83dfc");
}

TEST(ContentHasher, FullHashCoversEveryChunk) {
    test::TempDir dir;
    // The extra 7 bytes leave a short last piece, which a loop over full MiB blocks would miss.
    const std::string bytes = patterned(3 * MiB + 7, 1);
    test::writeFile(dir / "f", bytes);
    EXPECT_EQ(ContentHasher::sha256Hex(dir / "f"), hexOf(bytes));
}

TEST(ContentHasher, FingerprintReadsWholeFilesUpToTwoMiBThenHeadAndTail) {
    test::TempDir dir;
    struct Case {
        std::string bytes, hashed;
    };
    const std::string exact = patterned(2 * MiB, 2);
    const std::string over = patterned(2 * MiB + 1, 3);
    const std::string small = patterned(1000, 4);
    const Case cases[] = {
        {exact, exact + sizeSuffix(exact.size())},
        // the byte at offset 1 MiB takes no part
        {over, over.substr(0, MiB) + over.substr(MiB + 1) + sizeSuffix(over.size())},
        {small, small + sizeSuffix(small.size())},
    };
    for (const auto& c : cases) {
        const auto path = dir / std::to_string(c.bytes.size());
        test::writeFile(path, c.bytes);
        const auto fingerprint = ContentHasher::quickFingerprint(path);
        EXPECT_EQ(fingerprint, hexOf(c.hashed)) << c.bytes.size();
        EXPECT_NE(fingerprint, ContentHasher::sha256Hex(path));
        EXPECT_EQ(fingerprint.find_first_not_of("0123456789abcdef"), std::string::npos);
    }
}

TEST(ContentHasher, FingerprintIgnoresTheMiddleOfLargeFiles) {
    test::TempDir dir;
    std::string a = patterned(5 * MiB, 5);
    std::string b = a;
    // Offset 3 MiB lies between the head, which ends at 1 MiB, and the tail, which starts at 4
    // MiB.
    b[3 * MiB] ^= 0x55;
    test::writeFile(dir / "a", a);
    test::writeFile(dir / "b", b);
    EXPECT_EQ(ContentHasher::quickFingerprint(dir / "a"), ContentHasher::quickFingerprint(dir / "b"));
    EXPECT_NE(ContentHasher::sha256Hex(dir / "a"), ContentHasher::sha256Hex(dir / "b"));
}

TEST(ContentHasher, MissingFileFailsWithTheStepThatFailed) {
    test::TempDir dir;
    // The fingerprint needs the size and so fails at stat, while the full hash fails at reading.
    // The messages carry the file name without its folder.
    const auto stat = hashFailure([&] { ContentHasher::quickFingerprint(dir / "gone.mov"); });
    EXPECT_EQ(stat.kind(), ContentHasher::HashError::Kind::statFailed);
    EXPECT_STREQ(stat.what(), "Failed to stat gone.mov: No such file or directory");
    const auto read = hashFailure([&] { ContentHasher::sha256Hex(dir / "gone.mov"); });
    EXPECT_EQ(read.kind(), ContentHasher::HashError::Kind::readFailed);
    EXPECT_STREQ(read.what(), "Failed to read gone.mov: No such file or directory");
}

TEST(ContentHasher, ReadErrorsFailInsteadOfHashingWhatWasRead) {
    // /proc/self/mem is a regular file whose read at offset 0 fails with an I/O error.
    for (const auto& call : {+[] { ContentHasher::sha256Hex("/proc/self/mem"); },
                             +[] { ContentHasher::quickFingerprint("/proc/self/mem"); }}) {
        const auto e = hashFailure(call);
        EXPECT_EQ(e.kind(), ContentHasher::HashError::Kind::readFailed);
        EXPECT_STREQ(e.what(), "Failed to read mem: Input/output error");
    }
}

TEST(ContentHasher, RefusesFifosAndDevicesInsteadOfReadingForever) {
    test::TempDir dir;
    // Opening a pipe for reading normally waits for a writer, and /dev/zero has no end, so a
    // hasher that accepted either could hang this test.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    for (const auto& path : {dir / "pipe", std::filesystem::path("/dev/zero")}) {
        EXPECT_EQ(hashFailure([&] { ContentHasher::sha256Hex(path); }).kind(),
                  ContentHasher::HashError::Kind::readFailed);
        EXPECT_EQ(hashFailure([&] { ContentHasher::quickFingerprint(path); }).kind(),
                  ContentHasher::HashError::Kind::readFailed);
    }
}
