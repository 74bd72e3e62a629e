/*
 * Checks that a model load is refused once it sends a request to its tokenizer's repository, and
 * that other traffic is left alone. The tripwire tests pass URLs straight to matchingRepo to
 * settle which addresses count. The guard tests run small coroutines through guardedLoad; client
 * and guard share one interceptor registry, which is how the guard gets to see the client's
 * requests. Arming lasts only as long as a load, so the tests also look at the tripwire
 * afterwards.
 */
#include "speech/TokenizerLocalOnlyGuard.h"

#include "platform/net/HttpClient.h"

#include "support/Await.h"
#include "support/FakeHub.h"

#include <gtest/gtest.h>

namespace dorvik {
namespace {

using test::FakeHub;

const std::string kRepo = "openai/whisper-small.en";

TEST(TokenizerRemoteFallbackTripwire, MatchesOnlyTheArmedRepositoryOnTheHubsHost) {
    TokenizerRemoteFallbackTripwire tripwire;
    const QUrl download("https://hub.example/openai/whisper-small.en/resolve/abc/tokenizer.json");
    EXPECT_EQ(tripwire.matchingRepo(download), std::nullopt);  // nothing armed
    tripwire.arm(kRepo, "https://hub.example");
    struct Case {
        const char* url;
        bool caught;
    };
    // The repository name must end at a slash or at the end of the path, so whisper-small.en-v2
    // and whisper-small.english do not match. It may follow the host directly or /api/models/, but
    // not /api/ alone.
    const std::vector<Case> cases = {
        {"https://hub.example/openai/whisper-small.en/resolve/abc/tokenizer.json", true},
        {"https://hub.example/openai/whisper-small.en", true},
        {"https://hub.example/api/models/openai/whisper-small.en/revision/main", true},
        {"https://hub.example/api/models/openai/whisper-small.en", true},
        {"https://hub.example/openai/whisper-small.en-v2/resolve/abc/tokenizer.json", false},
        {"https://hub.example/api/models/openai/whisper-small.english", false},
        {"https://hub.example/openai/whisper-tiny.en/resolve/abc/tokenizer.json", false},
        {"https://other.example/openai/whisper-small.en/resolve/abc/tokenizer.json", false},
        {"https://hub.example/api/openai/whisper-small.en", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tripwire.matchingRepo(QUrl(c.url)), c.caught ? std::optional(kRepo) : std::nullopt) << c.url;
}

TEST(TokenizerRemoteFallbackTripwire, TheWatchedHostComesFromTheFirstEndpointThatNamesOne) {
    TokenizerRemoteFallbackTripwire tripwire;
    tripwire.arm(kRepo, "not a url");
    // The repository is armed, but without a host there is nothing to compare a URL's host with,
    // so nothing matches.
    EXPECT_EQ(tripwire.matchingRepo(QUrl("https://hub.example/openai/whisper-small.en")), std::nullopt);
    tripwire.arm(kRepo, "https://hub.example");
    tripwire.arm(kRepo, "https://elsewhere.example");  // kept: the first host stays
    EXPECT_EQ(tripwire.matchingRepo(QUrl("https://hub.example/openai/whisper-small.en")), kRepo);
    EXPECT_EQ(tripwire.matchingRepo(QUrl("https://elsewhere.example/openai/whisper-small.en")), std::nullopt);
}

class TokenizerGuardTest : public ::testing::Test {
protected:
    QString tokenizerPath() const { return QString::fromStdString("/" + kRepo + "/resolve/main/tokenizer.json"); }

    // A load that asks the hub for the tokenizer through the shared client, then succeeds or fails.
    std::function<QCoro::Task<int>()> loadThatReachesOut(bool fails) {
        // The captures live in the returned function object, not in the coroutine, so the caller
        // must keep that object alive until the task has finished.
        return [this, fails]() -> QCoro::Task<int> {
            HttpRequest request;
            request.url = QUrl(hub.endpoint() + tokenizerPath());
            std::optional<HttpError::Kind> outcome;
            try {
                co_await shared.fetch(request);
            } catch (const HttpError& e) {
                // The failed request is swallowed, as by an engine that carries on without the
                // file. A refusal therefore has to come from the guard's own record, not from this
                // error.
                outcome = e.kind();
            }
            // Kept in the fixture because the guard's refusal replaces whatever the load itself
            // returns or throws.
            requestOutcome = outcome;
            if (fails) throw std::runtime_error("engine failed");
            co_return 42;
        };
    }

    // Turns either ending into text, so 7 becomes "7" and an exception becomes its message, and
    // one comparison covers both.
    std::string errorOf(QCoro::Task<int> task) {
        try {
            return std::to_string(test::await(std::move(task)));
        } catch (const std::exception& e) {
            return e.what();
        }
    }

    FakeHub hub;
    HttpInterceptorRegistry registry;
    HttpClient shared{&registry};
    TokenizerLocalOnlyGuard guard{&registry};
    std::optional<HttpError::Kind> requestOutcome;
};

TEST_F(TokenizerGuardTest, ALoadThatReachedTheHubIsRefusedEvenWhenItSucceeded) {
    // The file really is available, so a request that slipped through would succeed and appear in
    // the hub's requests.
    hub.serve(tokenizerPath(), "{}");
    const std::string refusal = TokenizerLocalOnlyGuard::RemoteFallbackDetected(kRepo).what();
    EXPECT_EQ(refusal.rfind("Refusing to load the transcription model: a network request to the tokenizer repository "
                            "(openai/whisper-small.en) was observed while",
                            0),
              0u);
    // With false the load returns 42, with true it throws "engine failed"; the refusal must win
    // over both.
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        EXPECT_EQ(errorOf(guard.guardedLoad<int>(kRepo, hub.endpoint(), loadThatReachesOut(fails))), refusal);
        // The request ended as cancelled on the client's side, and the empty request list below
        // shows it did not reach the hub.
        EXPECT_EQ(requestOutcome, HttpError::Kind::cancelled);
        EXPECT_TRUE(hub.requests().empty());
        // Disarmed, and the trip record went with the last load.
        EXPECT_FALSE(guard.tripwire().isTripped(kRepo));
        EXPECT_EQ(guard.tripwire().matchingRepo(QUrl(hub.endpoint() + tokenizerPath())), std::nullopt);
    }
}

TEST_F(TokenizerGuardTest, ALocalLoadReturnsItsEngineOrItsOwnError) {
    auto succeeds = []() -> QCoro::Task<int> { co_return 7; };
    auto fails = []() -> QCoro::Task<int> {
        throw std::runtime_error("model file unreadable");
        // Not reached, but a co_return makes this lambda a coroutine, so the exception travels
        // through the task instead of leaving the call itself.
        co_return 0;
    };
    EXPECT_EQ(errorOf(guard.guardedLoad<int>(kRepo, hub.endpoint(), succeeds)), "7");
    EXPECT_EQ(errorOf(guard.guardedLoad<int>(kRepo, hub.endpoint(), fails)), "model file unreadable");
    // The last load threw, so this shows that a failing load disarms the tripwire too.
    EXPECT_EQ(guard.tripwire().matchingRepo(QUrl(hub.endpoint() + tokenizerPath())), std::nullopt);
}

TEST_F(TokenizerGuardTest, OtherRequestsPassAndNothingIsCaughtOutsideALoad) {
    // Both paths are on the same host and differ only in the repository, so the host alone cannot
    // decide the outcome.
    hub.serve("/openai/whisper-tiny.en/resolve/main/tokenizer.json", "{}");
    hub.serve(tokenizerPath(), "{}");
    auto other = [this]() -> QCoro::Task<int> {
        HttpRequest request;
        request.url = QUrl(hub.endpoint() + "/openai/whisper-tiny.en/resolve/main/tokenizer.json");
        const HttpResponse response = co_await shared.fetch(request);
        co_return response.statusCode;
    };
    EXPECT_EQ(errorOf(guard.guardedLoad<int>(kRepo, hub.endpoint(), other)), "200");
    HttpRequest after;
    after.url = QUrl(hub.endpoint() + tokenizerPath());
    // The address that is refused during a load goes through once no load is running.
    EXPECT_EQ(test::await(shared.fetch(after)).statusCode, 200);
    // One request from inside the load and one after it.
    EXPECT_EQ(hub.requests().size(), 2u);
}

TEST_F(TokenizerGuardTest, OverlappingLoadsNestAndShareTheTrip) {
    hub.serve(tokenizerPath(), "{}");
    auto overlapping = [this]() -> QCoro::Task<std::pair<std::string, std::string>> {
        auto quiet = []() -> QCoro::Task<int> { co_return 1; };
        // The outer load is still armed while the inner one trips: both are refused.
        auto inner = [this]() -> QCoro::Task<int> {
            // Kept in a local so that the captures outlive the awaited load.
            auto reaching = loadThatReachesOut(false);
            co_return co_await guard.guardedLoad<int>(kRepo, hub.endpoint(), reaching);
        };
        std::string innerResult;
        // The outer load catches the inner refusal and then finishes quietly without a request of
        // its own. It is refused all the same, because the trip is recorded for the repository and
        // not for one load.
        std::function<QCoro::Task<int>()> outerLoad = [&]() -> QCoro::Task<int> {
            try {
                co_await inner();
            } catch (const std::exception& e) {
                innerResult = e.what();
            }
            co_return co_await quiet();
        };
        std::string outerResult;
        try {
            outerResult = std::to_string(co_await guard.guardedLoad<int>(kRepo, hub.endpoint(), outerLoad));
        } catch (const std::exception& e) {
            outerResult = e.what();
        }
        co_return std::pair{innerResult, outerResult};
    };
    const auto [inner, outer] = test::await(overlapping());
    const std::string refusal = TokenizerLocalOnlyGuard::RemoteFallbackDetected(kRepo).what();
    EXPECT_EQ(inner, refusal);
    EXPECT_EQ(outer, refusal);
    // The record must survive the end of the inner load for the outer one to see it, and be gone
    // once the outer one has ended.
    EXPECT_FALSE(guard.tripwire().isTripped(kRepo));
}

}  // namespace
}  // namespace dorvik
