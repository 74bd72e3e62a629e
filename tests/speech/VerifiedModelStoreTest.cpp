/*
 * Exercises a store that returns a model folder only when its files match a manifest of sizes and
 * digests. The fixture builds the manifest from the same bytes that a fake hub serves, and each
 * test then alters what lies on disk, what the hub answers or what the manifest lists. A folder
 * that already verifies is returned at once; otherwise the files are gathered from the refused
 * copy, a seed folder or the hub into a staging folder, checked, and moved into place. The tests
 * judge the returned path or error text, the hub's request log and the folders left behind.
 * Manifests are added before the store is created.
 */
#include "speech/VerifiedModelStore.h"

#include "platform/net/HttpClient.h"
#include "speech/ModelIntegrityError.h"
#include "speech/VerifiedModelStoreError.h"

#include "ModelFixtures.h"
#include "support/Await.h"
#include "support/FakeHub.h"

#include <gtest/gtest.h>

namespace dorvik {
namespace {

namespace fs = std::filesystem;
using test::FakeHub;
using test::TempDir;
using Files = std::vector<std::pair<std::string, std::string>>;

const std::string kVariant = "openai_whisper-tiny.en";
const std::string kRepo = "ggerganov/whisper.cpp";
// The first file's 4096 bytes serve as the exact size limit in the download tests. The second lies
// in a subfolder, so staging has to create nested folders too.
const Files kModelFiles = {{"ggml-tiny.en.bin", std::string(4096, 'w')}, {"extra/vocab.json", "{\"v\":1}"}};

// Turns the outcome of a task into text, so that success and failure fit in one table of expected
// strings. It returns "succeeded" when nothing was thrown.
std::string errorOf(QCoro::Task<fs::path> task) {
    try {
        test::await(std::move(task));
    } catch (const std::exception& e) {
        return e.what();
    }
    return "succeeded";
}

class VerifiedModelStoreTest : public ::testing::Test {
protected:
    // The members declared below are already initialised when this body runs, so the manifest can
    // be registered and its files served here. Tests that need other content override these
    // defaults.
    VerifiedModelStoreTest() {
        manifests.add(ModelIntegrityManifests::Kind::speechModel, kVariant, manifest);
        for (const auto& [path, bytes] : kModelFiles) hub.serve(test::hubPath(manifest, path), QByteArray::fromStdString(bytes));
    }

    // The long default keeps the stall limit out of the ordinary tests; the test for a silent
    // server passes a short one.
    VerifiedModelStore store(std::chrono::milliseconds stall = std::chrono::seconds(60)) {
        return VerifiedModelStore(test::placesIn(dir), hub.endpoint(), manifests, stall);
    }
    // The revision is part of the path, so another revision of the same model gets a folder of its
    // own. The repository name contains a slash and so adds two levels.
    fs::path destination() const {
        return dir / "data" / "verified-models" / "models" / kRepo / test::kRevision / kVariant;
    }
    // Nothing but the destination beside it: no staging folder left behind.
    std::vector<std::string> besideDestination() const { return test::namesIn(destination().parent_path()); }

    TempDir dir;
    FakeHub hub;
    ModelIntegrityManifest manifest = test::manifestOf(kRepo, "", kModelFiles);
    ModelIntegrityManifests manifests;
};

TEST_F(VerifiedModelStoreTest, AFreshFolderIsDownloadedVerifiedAndMovedIn) {
    auto s = store();
    const fs::path folder = test::await(s.verifiedModelFolder(TranscriptionModelTier::fast));
    EXPECT_EQ(folder, destination());
    EXPECT_EQ(test::readFile(folder / "extra/vocab.json"), "{\"v\":1}");
    // One request for each of the two files, in manifest order. Nothing was on disk, so nothing
    // could be reused.
    EXPECT_EQ(hub.requests().size(), 2u);
    EXPECT_EQ(hub.requests()[0].path, test::hubPath(manifest, "ggml-tiny.en.bin"));
    EXPECT_EQ(besideDestination(), std::vector<std::string>{kVariant});
    EXPECT_TRUE(test::namesIn(dir / "tmp").empty());
}

TEST_F(VerifiedModelStoreTest, AVerifiedCopyIsReturnedWithoutNetworkOrStaging) {
    // The complete set lies in place beforehand. With no requests and no second folder, the check
    // must have been made on the copy itself.
    test::writeFiles(destination(), kModelFiles);
    auto s = store();
    EXPECT_EQ(test::await(s.verifiedModelFolder(TranscriptionModelTier::fast)), destination());
    EXPECT_TRUE(hub.requests().empty());
    EXPECT_EQ(besideDestination(), std::vector<std::string>{kVariant});
}

TEST_F(VerifiedModelStoreTest, AStrayFileIsDroppedByARebuildFromTheRefusedCopy) {
    test::writeFiles(destination(), kModelFiles);
    // A file that the manifest doesn't list is enough to refuse the folder, even a hidden one. The
    // listed files are still good and are reused, which is why the rebuild needs no request.
    test::writeFile(destination() / ".hidden-stray", "x");
    auto s = store();
    EXPECT_EQ(test::await(s.verifiedModelFolder(TranscriptionModelTier::fast)), destination());
    EXPECT_TRUE(hub.requests().empty());
    EXPECT_FALSE(fs::exists(destination() / ".hidden-stray"));
    EXPECT_EQ(besideDestination(), std::vector<std::string>{kVariant});
}

TEST_F(VerifiedModelStoreTest, ASeedFileIsCopiedInsteadOfDownloaded) {
    // Only the first file is seeded, in a folder layout without the revision. The single request
    // below must therefore be for the other file.
    test::writeFiles(dir / "data" / "models" / "models" / kRepo / kVariant, {kModelFiles[0]});
    auto s = store();
    test::await(s.verifiedModelFolder(TranscriptionModelTier::fast));
    ASSERT_EQ(hub.requests().size(), 1u);
    EXPECT_EQ(hub.requests()[0].path, test::hubPath(manifest, "extra/vocab.json"));
}

TEST_F(VerifiedModelStoreTest, TheRemotePrefixLeadsEveryDownloadPath) {
    // Registering the same kind and key again has to replace the fixture's manifest. The files are
    // served once more because the prefix changes their paths on the hub.
    manifest = test::manifestOf(kRepo, "variant-folder/", kModelFiles);
    manifests.add(ModelIntegrityManifests::Kind::speechModel, kVariant, manifest);
    for (const auto& [path, bytes] : kModelFiles) hub.serve(test::hubPath(manifest, path), QByteArray::fromStdString(bytes));
    auto s = store();
    test::await(s.verifiedModelFolder(TranscriptionModelTier::fast));
    EXPECT_EQ(hub.requests()[0].path, QString::fromStdString("/" + kRepo + "/resolve/" + test::kRevision +
                                                             "/variant-folder/ggml-tiny.en.bin"));
}

TEST_F(VerifiedModelStoreTest, TheDownloadCapPassesExactlyTheManifestSize) {
    const QString path = test::hubPath(manifest, "ggml-tiny.en.bin");
    const std::string prefix = "Could not download ggml-tiny.en.bin at its pinned revision: ";
    const std::string capText = "response body exceeded the manifest's expected size of 4096 bytes";
    struct Case {
        const char* name;
        FakeHub::Route route;
        std::string expected;
    };
    // The third field of a route sets the announced length: none given means the true one, an
    // empty value means no header, and other text is sent as it stands. The limit must hold in
    // each form, so the received bytes have to be counted. One byte too few is no download error;
    // it is caught later, when the staged file is verified.
    const std::vector<Case> cases = {
        {"exactly N", {200, QByteArray(4096, 'w'), std::nullopt, false, false}, "succeeded"},
        {"N+1 announced", {200, QByteArray(4097, 'w'), std::nullopt, false, false}, prefix + capText},
        {"N+1 without a length", {200, QByteArray(4097, 'w'), QByteArray(), false, false}, prefix + capText},
        {"N+1 under a length that is not a number", {200, QByteArray(4097, 'w'), QByteArray("many"), false, false},
         prefix + capText},
        {"N-1 verifies as a size mismatch", {200, QByteArray(4095, 'w'), std::nullopt, false, false},
         "Model integrity check failed: ggml-tiny.en.bin is 4095 bytes, manifest expects 4096."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case leaves a verified copy behind. Without this removal the following cases
        // would get that copy back and download nothing.
        fs::remove_all(dir / "data");
        hub.route(path, c.route);
        auto s = store();
        EXPECT_EQ(errorOf(s.verifiedModelFolder(TranscriptionModelTier::fast)), c.expected);
        EXPECT_TRUE(test::namesIn(dir / "tmp").empty());
        if (c.expected != "succeeded") {
            EXPECT_TRUE(test::namesIn(destination().parent_path()).empty());
        }
    }
}

TEST_F(VerifiedModelStoreTest, OnlyStatus200IsAccepted) {
    const QString path = test::hubPath(manifest, "ggml-tiny.en.bin");
    // The body is the correct one for every status, even for 201, so the refusal rests on the
    // status alone.
    for (const int status : {404, 201, 500}) {
        SCOPED_TRACE(status);
        hub.route(path, {status, QByteArray(4096, 'w'), std::nullopt, false, false});
        auto s = store();
        EXPECT_EQ(errorOf(s.verifiedModelFolder(TranscriptionModelTier::fast)),
                  "Could not download ggml-tiny.en.bin at its pinned revision: HTTP " + std::to_string(status));
        EXPECT_TRUE(test::namesIn(dir / "tmp").empty());
        EXPECT_TRUE(test::namesIn(destination().parent_path()).empty());
    }
}

TEST_F(VerifiedModelStoreTest, AWrongDigestFailsTheFinalCheckAndKeepsTheRefusedCopy) {
    // Both the copy on disk and the served file have the right size of 4096 bytes but the wrong
    // content, so only the digest can tell.
    test::writeFiles(destination(), {{"ggml-tiny.en.bin", std::string(4096, 'x')}, kModelFiles[1]});
    hub.serve(test::hubPath(manifest, "ggml-tiny.en.bin"), QByteArray(4096, 'y'));
    auto s = store();
    EXPECT_EQ(errorOf(s.verifiedModelFolder(TranscriptionModelTier::fast)),
              "Model integrity check failed: ggml-tiny.en.bin does not match its manifest SHA-256.");
    // The old folder is replaced only after the staged one has passed its check. A failed rebuild
    // therefore leaves it with its 'x' bytes, and the staging folder is removed.
    EXPECT_EQ(test::readFile(destination() / "ggml-tiny.en.bin"), std::string(4096, 'x'));
    EXPECT_EQ(besideDestination(), std::vector<std::string>{kVariant});
}

TEST_F(VerifiedModelStoreTest, ReservedNamesAreRefusedBeforeTheyAreStaged) {
    // The first name lies in a subfolder, so the rule has to look at the file name and not at the
    // whole path.
    for (const std::string& reserved : std::vector<std::string>{"sub/chat_template.json", "chat_template.jinja"}) {
        SCOPED_TRACE(reserved);
        ModelIntegrityManifest bad = manifest;
        // The entry is valid and its file is served, so nothing but the name can cause the
        // refusal. The count of 0 below shows that this file was not even asked for.
        bad.files.push_back(test::entryFor(reserved, "{}"));
        hub.serve(test::hubPath(bad, reserved), "{}");
        auto s = store();
        EXPECT_EQ(errorOf(s.materialize(bad, destination(), std::nullopt)),
                  "Refusing to stage " + reserved +
                      ": its filename is reserved and never legitimately part of a verified model or tokenizer.");
        EXPECT_EQ(hub.countFor(test::hubPath(bad, reserved)), 0);
        EXPECT_TRUE(test::namesIn(destination().parent_path()).empty());
    }
}

TEST_F(VerifiedModelStoreTest, AnUnsafeManifestPathIsRefusedBeforeAnythingIsFetched) {
    ModelIntegrityManifest bad = manifest;
    // The bad entry is placed first, and the files after it are valid and available. None of them
    // may be requested once a path points outside the folder.
    bad.files.insert(bad.files.begin(), test::entryFor("../escape", "x"));
    auto s = store();
    EXPECT_EQ(errorOf(s.materialize(bad, destination(), std::nullopt)),
              "Model integrity check refused ../escape: it resolves outside the model cache root.");
    EXPECT_TRUE(hub.requests().empty());
}

TEST_F(VerifiedModelStoreTest, NoManifestNamesTheVariantOrRepository) {
    auto s = store();
    // This tier maps to another variant, for which the fixture registered nothing. The error must
    // come from the lookup, before any request.
    EXPECT_EQ(errorOf(s.verifiedModelFolder(TranscriptionModelTier::balanced)),
              "No integrity manifest is compiled into this build for openai_whisper-small.en, so its files cannot be "
              "verified and will not be loaded. Update ModelIntegrityManifests (scripts/generate-model-manifests.py) "
              "to support it.");
    // The fast tier does have a model manifest, but tokenizers are a separate kind with keys of
    // their own. Finding the text at position 0 makes this a check of the beginning only.
    EXPECT_EQ(errorOf(s.verifiedTokenizerFolder(TranscriptionModelTier::fast))
                  .rfind("No integrity manifest is compiled into this build for openai/whisper-tiny.en, so", 0),
              0u);
    EXPECT_TRUE(hub.requests().empty());
}

TEST_F(VerifiedModelStoreTest, TheTokenizerFolderIsTheBaseAndLargeTiersShareIt) {
    const Files tokenizerFiles = {{"config.json", "{}"}, {"tokenizer.json", "{\"t\":1}"}, {"tokenizer_config.json", "{}"}};
    const auto tokenizer = test::manifestOf("openai/whisper-large-v3", "", tokenizerFiles);
    manifests.add(ModelIntegrityManifests::Kind::tokenizer, "openai/whisper-large-v3", tokenizer);
    for (const auto& [path, bytes] : tokenizerFiles) hub.serve(test::hubPath(tokenizer, path), QByteArray::fromStdString(bytes));
    auto s = store();
    const fs::path base = test::await(s.verifiedTokenizerFolder(TranscriptionModelTier::accurate));
    // The returned base ends at the revision, and the files lie further down under models and the
    // repository name. A caller has to append that part itself.
    EXPECT_EQ(base, dir / "data" / "verified-models" / "tokenizers" / test::kRevision);
    EXPECT_EQ(test::readFile(base / "models/openai/whisper-large-v3/tokenizer.json"), "{\"t\":1}");
    // The second tier maps to the same repository, so it finds the folder already verified. The
    // count stays at 3, one request for each tokenizer file.
    EXPECT_EQ(test::await(s.verifiedTokenizerFolder(TranscriptionModelTier::highestAccuracy)), base);
    EXPECT_EQ(hub.requests().size(), 3u);
}

TEST_F(VerifiedModelStoreTest, TheSpeakerModelGoesThroughTheSameVerifiedStaging) {
    const Files speakerFiles = {{"segmentation.onnx", "seg"}, {"embedding.onnx", "emb"}};
    const auto speaker = test::manifestOf("speakers/diarization", "", speakerFiles);
    manifests.add(ModelIntegrityManifests::Kind::speakerModel, std::string(ModelIntegrityManifests::kSpeakerModelKey), speaker);
    hub.serve(test::hubPath(speaker, "segmentation.onnx"), "seg");
    // The altered content has the same three bytes in length as the real one, so the size check
    // passes and the digest has to catch it.
    hub.serve(test::hubPath(speaker, "embedding.onnx"), "EMB");  // tampered on the way
    auto s = store();
    EXPECT_EQ(errorOf(s.verifiedSpeakerModelFolder()),
              "Model integrity check failed: embedding.onnx does not match its manifest SHA-256.");
    // The same store is asked again after the hub's file is corrected, so a failed attempt must
    // leave nothing that blocks the next one.
    hub.serve(test::hubPath(speaker, "embedding.onnx"), "emb");
    const fs::path folder = test::await(s.verifiedSpeakerModelFolder());
    EXPECT_EQ(folder, dir / "data" / "verified-models" / "models" / "speakers/diarization" / test::kRevision);
    EXPECT_EQ(test::readFile(folder / "embedding.onnx"), "emb");
}

TEST_F(VerifiedModelStoreTest, ConcurrentRebuildsBothEndWithTheVerifiedCopy) {
    auto s = store();
    auto both = [](VerifiedModelStore& store) -> QCoro::Task<std::pair<fs::path, fs::path>> {
        // A QCoro task starts running when it is called, so both rebuilds are under way before the
        // first is awaited. Awaiting the first call before making the second would let the second
        // find a finished copy.
        auto first = store.verifiedModelFolder(TranscriptionModelTier::fast);
        auto second = store.verifiedModelFolder(TranscriptionModelTier::fast);
        fs::path a = co_await first;
        fs::path b = co_await second;
        co_return std::pair{a, b};
    };
    const auto [a, b] = test::await(both(s));
    EXPECT_EQ(a, destination());
    EXPECT_EQ(b, destination());
    // Two files for each of two rebuilds. The one that finishes later meets a folder that is
    // already in place and must still end with a single valid copy.
    EXPECT_EQ(hub.requests().size(), 4u);  // each rebuilt in a staging folder of its own
    EXPECT_EQ(besideDestination(), std::vector<std::string>{kVariant});
    EXPECT_EQ(errorOf(s.verifiedModelFolder(TranscriptionModelTier::fast)), "succeeded");
}

TEST_F(VerifiedModelStoreTest, ADownloadWithoutAnAnswerLeavesNoTemporaryFile) {
    const QString path = test::hubPath(manifest, "ggml-tiny.en.bin");
    struct Case {
        const char* name;
        FakeHub::Route route;
        // Left empty where the network layer's wording is not fixed; then only the beginning of
        // the message is checked.
        std::string detail;
    };
    const std::vector<Case> cases = {
        {"closed without a response", {200, {}, std::nullopt, false, true}, ""},
        {"stalled", {200, {}, std::nullopt, true, false}, "The request timed out."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hub.route(path, c.route);
        // One second is enough for the stalled case to run into the limit without slowing the
        // tests by the default of a minute.
        auto s = store(std::chrono::milliseconds(1000));
        const std::string error = errorOf(s.verifiedModelFolder(TranscriptionModelTier::fast));
        EXPECT_EQ(error.rfind("Could not download ggml-tiny.en.bin at its pinned revision: ", 0), 0u) << error;
        if (!c.detail.empty()) {
            EXPECT_NE(error.find(c.detail), std::string::npos) << error;
        }
        EXPECT_TRUE(test::namesIn(dir / "tmp").empty());
        EXPECT_TRUE(test::namesIn(destination().parent_path()).empty());
    }
}

TEST_F(VerifiedModelStoreTest, ADownloadWhoseMoveFailsLeavesNoTemporaryFile) {
    auto s = store();
    HttpClient session;
    // The limit equals the served size, so the download itself succeeds and only the move into the
    // absent folder fails. That error arrives as a filesystem error, not as a failed download, and
    // the temporary file must be removed on this way out too. The session is declared before the
    // task, so it outlives it.
    auto fetch = s.fetchPinnedFile(kRepo, test::kRevision, "ggml-tiny.en.bin", dir / "no-such-folder" / "target", 4096, session);
    EXPECT_THROW(test::await(std::move(fetch)), fs::filesystem_error);
    EXPECT_TRUE(test::namesIn(dir / "tmp").empty());
}

TEST_F(VerifiedModelStoreTest, AnUnusableEndpointIsReportedAsSuch) {
    // The manifest is found first, so the message can name the first file to be fetched. The
    // endpoint is rejected only when that download is about to begin, not when the store is
    // constructed.
    VerifiedModelStore s(test::placesIn(dir), "not a url", manifests);
    EXPECT_EQ(errorOf(s.verifiedModelFolder(TranscriptionModelTier::fast)),
              "Could not download ggml-tiny.en.bin at its pinned revision: invalid endpoint");
}

}  // namespace
}  // namespace dorvik
