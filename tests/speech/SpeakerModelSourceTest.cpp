// The speaker model's road to a verified folder against a loopback hub: the listing guard, the engine's own
// read of the pinned listing, the verified store, the pin released at every end; and the wait from a worker.
#include "speech/SpeakerModelSource.h"

#include "platform/net/HttpClient.h"
#include "platform/net/HttpInterceptorRegistry.h"
#include "speech/DiarizationError.h"

#include "ModelFixtures.h"
#include "support/Await.h"
#include "support/FakeHub.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace dorvik {
namespace {

namespace fs = std::filesystem;
using Files = std::vector<std::pair<std::string, std::string>>;

// listingOf spells this name out again in its JSON, so change both together.
const std::string kRepo = "speakers/diarization-onnx";
// Each file has its own length and fill byte; the manifest is made from these very bytes, and the
// hub serves them.
const Files kFiles = {{"segmentation-community-1.onnx", std::string(3000, 's')}, {"embedding_model.onnx", std::string(5000, 'e')}};

// Builds the hub's answer for a model listing. Two names a and b give siblings with two rfilename
// entries and one comma between them; no names give an empty array. Names go in unescaped, so a
// quote or backslash in one would break the JSON.
QByteArray listingOf(const std::vector<std::string>& names) {
    std::string body = R"({"id":"speakers/diarization-onnx","siblings":[)";
    for (std::size_t i = 0; i < names.size(); ++i) body += (i ? "," : "") + std::string(R"({"rfilename":")") + names[i] + "\"}";
    return QByteArray::fromStdString(body + "]}");
}

class SpeakerModelSourceTest : public ::testing::Test {
protected:
    SpeakerModelSourceTest() {
        // This body runs once the members below are built, so store was handed manifests before
        // this entry was in it. Only the file bytes are served here; each test serves the listing
        // it needs.
        manifests.add(ModelIntegrityManifests::Kind::speakerModel, std::string(ModelIntegrityManifests::kSpeakerModelKey), manifest);
        for (const auto& [path, bytes] : kFiles) hub.serve(test::hubPath(manifest, path), QByteArray::fromStdString(bytes));
    }
    QString listingPath() const { return QString::fromStdString("/api/models/" + kRepo + "/revision/" + test::kRevision); }
    SpeakerModelSource source(const ModelIntegrityManifests& pins) { return source(pins, store); }
    // Pins and store are separate arguments so that a test can leave the manifest out of both;
    // passing only empty pins would still leave a store built with the full set.
    SpeakerModelSource source(const ModelIntegrityManifests& pins, VerifiedModelStore& from) {
        return SpeakerModelSource({kRepo, test::kRevision, hub.endpoint()}, guard, from, pins, shared,
                                  ModelCache(dir / "data" / "models"), &context);
    }
    // Returns the error's text, or "succeeded" so that an unexpected success shows up as a text
    // mismatch in the caller. An exception of another type is not caught and fails the test.
    std::string failureOf(SpeakerModelSource& s) {
        try {
            test::await(s.verifiedFolder());
        } catch (const DiarizationError& e) {
            EXPECT_EQ(e.kind(), DiarizationErrorKind::modelLoadFailed);
            return e.what();
        }
        return "succeeded";
    }
    // Asks for the same repository, revision and endpoint that source() uses; with another URL the
    // answer would be false whether or not the pin was released.
    bool pinned() { return guard.pins().pinnedListing(HubFilenameGuard::listingUrl(kRepo, test::kRevision, hub.endpoint())).has_value(); }

    // Members are built in this order and destroyed in reverse: shared needs registry, guard needs
    // shared, and store needs dir, hub and manifests.
    test::TempDir dir;
    test::FakeHub hub;
    HttpInterceptorRegistry registry;
    HttpClient shared{&registry};
    HubFilenameGuard guard{shared};
    ModelIntegrityManifest manifest = test::manifestOf(kRepo, "", kFiles);
    ModelIntegrityManifests manifests;
    VerifiedModelStore store{test::placesIn(dir), hub.endpoint(), manifests};
    QObject context;
};

TEST_F(SpeakerModelSourceTest, TheListedAndPinnedFilesArriveVerifiedAndTheEnginesListingReadIsServedFromThePin) {
    // README.md is listed but not pinned, so its absence from the folder below shows that a listed
    // name alone does not bring a file in.
    hub.serve(listingPath(), listingOf({"README.md", "segmentation-community-1.onnx", "embedding_model.onnx"}));
    auto s = source(manifests);
    const fs::path folder = test::await(s.verifiedFolder());
    EXPECT_EQ(folder, dir / "data" / "verified-models" / "models" / kRepo / test::kRevision);
    EXPECT_EQ(test::namesIn(folder), (std::vector<std::string>{"embedding_model.onnx", "segmentation-community-1.onnx"}));
    // The pre-flight went to the hub; the engine's own read of the listing did not.
    EXPECT_EQ(hub.countFor(listingPath()), 1);
    EXPECT_FALSE(pinned());
}

TEST_F(SpeakerModelSourceTest, AfterOneVerifiedDownloadTheModelLoadsOfflineAndIsStillVerified) {
    // A hub of its own, which goes away after the first load.
    auto gone = std::make_unique<test::FakeHub>();
    gone->serve(listingPath(), listingOf({"segmentation-community-1.onnx", "embedding_model.onnx"}));
    for (const auto& [path, bytes] : kFiles) gone->serve(test::hubPath(manifest, path), QByteArray::fromStdString(bytes));
    // The fixture's store is tied to the fixture's hub, so this one gets the endpoint that will
    // vanish. Both use the same places under dir.
    VerifiedModelStore offlineStore{test::placesIn(dir), gone->endpoint(), manifests};
    SpeakerModelSource s({kRepo, test::kRevision, gone->endpoint()}, guard, offlineStore, manifests, shared,
                         ModelCache(dir / "data" / "models"), &context);
    const fs::path folder = test::await(s.verifiedFolder());
    gone.reset();

    // No server answers at the endpoint any more, so this result has to come from the copy on
    // disk.
    EXPECT_EQ(test::await(s.verifiedFolder()), folder);
    // Offline, the installed copy is still checked byte for byte: a damaged one is refused, not loaded.
    test::writeFile(folder / "embedding_model.onnx", std::string(5000, 'x'));
    // The damaged file keeps its length of 5000 bytes, so comparing sizes would not reveal it;
    // only its content differs.
    const std::string text = failureOf(s);
    EXPECT_EQ(text.rfind("Could not load the speaker-labeling model: ", 0), 0u) << text;
    EXPECT_FALSE(pinned());
}

TEST_F(SpeakerModelSourceTest, RefusalsBecomeModelLoadFailuresAndReleaseThePin) {
    struct Case {
        const char* name;
        QByteArray listing;
        bool withManifest;
        // The expected start of the message. Where only the common prefix is given, the size check
        // in the loop still demands a reason after it.
        std::string text;
    } cases[] = {
        {"an unsafe name in the listing", listingOf({"../escape.onnx"}), true,
         "Could not load the speaker-labeling model: "},
        {"a pinned file the listing does not name", listingOf({"segmentation-community-1.onnx"}), true,
         "Could not load the speaker-labeling model: the repository listing at the pinned revision does not name "
         "embedding_model.onnx"},
        {"no manifest for the speaker model", listingOf({"segmentation-community-1.onnx", "embedding_model.onnx"}), false,
         "Could not load the speaker-labeling model: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hub.serve(listingPath(), c.listing);
        const ModelIntegrityManifests none;
        VerifiedModelStore storeWithout{test::placesIn(dir), hub.endpoint(), none};
        // The third case uses the empty set for the source and for its store, so neither can find
        // a manifest.
        auto s = c.withManifest ? source(manifests) : source(none, storeWithout);
        const std::string text = failureOf(s);
        EXPECT_EQ(text.rfind(c.text, 0), 0u) << text;
        EXPECT_GT(text.size(), std::string("Could not load the speaker-labeling model: ").size());
        EXPECT_FALSE(pinned());
        // Nothing was downloaded.
        EXPECT_FALSE(fs::exists(dir / "data" / "verified-models" / "models" / kRepo / test::kRevision));
    }
}

TEST_F(SpeakerModelSourceTest, AWorkerWaitsForTheFolderWhileThisThreadRunsIt) {
    hub.serve(listingPath(), listingOf({"segmentation-community-1.onnx", "embedding_model.onnx"}));
    auto s = source(manifests);
    // The wait blocks its own thread, while the load needs this thread's event loop. Calling get()
    // straight away would stop that loop and neither side could go on.
    std::future<fs::path> waited = std::async(std::launch::async, [&s] { return s.waitForVerifiedFolder(); });
    // A zero wait only polls the future; between polls the macro processes events, for up to 20
    // seconds.
    QTRY_VERIFY_WITH_TIMEOUT(waited.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 20000);
    EXPECT_EQ(waited.get(), dir / "data" / "verified-models" / "models" / kRepo / test::kRevision);

    // A failure reaches the worker as it is.
    hub.serve(listingPath(), listingOf({"segmentation-community-1.onnx"}));
    // Without this the copy installed by the first wait could serve the second one, as in the
    // offline test, and the shorter listing might not matter.
    fs::remove_all(dir / "data" / "verified-models");
    std::future<fs::path> refused = std::async(std::launch::async, [&s] { return s.waitForVerifiedFolder(); });
    QTRY_VERIFY_WITH_TIMEOUT(refused.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 20000);
    // get() rethrows on this thread what the worker's call threw.
    EXPECT_THROW(refused.get(), DiarizationError);
}

TEST(SpeakerModelSource, AWaitWithoutTheGuiThreadsContextFailsAtOnce) {
    test::TempDir dir;
    HttpInterceptorRegistry registry;
    HttpClient shared{&registry};
    HubFilenameGuard guard{shared};
    ModelIntegrityManifests manifests;
    VerifiedModelStore store{test::placesIn(dir), "http://127.0.0.1:9", manifests};
    // Held by pointer so that it can be destroyed before the wait, as when the application closes
    // while a worker still wants the model.
    auto context = std::make_unique<QObject>();
    SpeakerModelSource s({kRepo, test::kRevision, "http://127.0.0.1:9"}, guard, store, manifests, shared,
                         ModelCache(dir / "models"), context.get());
    context.reset();
    try {
        // Called on the test's own thread with no event loop turning, so a wait that did not fail
        // at once would have nothing to end it.
        s.waitForVerifiedFolder();
        FAIL();
    } catch (const DiarizationError& e) {
        EXPECT_STREQ(e.what(), "Could not load the speaker-labeling model: the application is closing");
    }
}

}  // namespace
}  // namespace dorvik
