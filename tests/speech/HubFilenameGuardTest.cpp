/*
 * Exercises a guard that fetches a model repository's file listing before a download, refuses
 * listings that are too large or name unsafe files, and pins the validated bytes. While a pin is
 * held, GET requests for that address through the shared client are answered with those bytes and
 * not by the hub. The first tests pass listing text straight to the validation, the fixture's
 * tests run the whole preflight against a local fake hub, and the last one drives the pin table
 * alone. Each preflight that pinned a listing needs its own release with the same repository,
 * revision and endpoint.
 */
#include "speech/HubFilenameGuard.h"

#include "support/Await.h"
#include "support/FakeHub.h"

#include <QTcpServer>
#include <gtest/gtest.h>

#include <functional>

namespace dorvik {
namespace {

using test::FakeHub;
using Kind = HubFilenameGuardErrorKind;

const std::string kRepo = "speakers/diarization";
// The parentheses matter: they repeat the character forty times, the length of a full Git commit
// hash, while braces would make a string of two characters.
const std::string kRevision(40, 'c');

// Writes the JSON by hand, keeping the order of the names, which decides the unsafe one that is
// reported first. Quotes, backslashes and NUL are escaped so that awkward names survive parsing;
// other control characters are not, so a name holding one would make the text invalid JSON.
std::string listingOf(const std::vector<std::string>& names) {
    std::string body = R"({"id":"x","siblings":[)";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i) body += ",";
        std::string escaped;
        for (const char c : names[i]) {
            if (c == '\\' || c == '"') escaped += '\\';
            if (c == '\0') {
                escaped += "\\u0000";
                continue;
            }
            escaped += c;
        }
        body += R"({"rfilename":")" + escaped + R"(","size":1})";
    }
    return body + "]}";
}

// A valid listing of exactly `size` bytes.
QByteArray listingOfSize(std::size_t size) {
    std::string body = R"({"siblings":[{"rfilename":"model.onnx"}],"pad":")";
    // The opening text is 48 bytes and the closing two, so a size of 1000 gets 950 filler
    // characters. A size under 50 would wrap the unsigned subtraction.
    body += std::string(size - body.size() - 2, 'x') + "\"}";
    return QByteArray::fromStdString(body);
}

// Turns the exception into a value, so that a table can hold success and failure alike. Other
// exception types pass through and fail the test.
std::optional<HubFilenameGuardError> validationFailure(const std::string& body) {
    try {
        HubFilenameGuard::validateListing(body);
    } catch (const HubFilenameGuardError& e) {
        return e;
    }
    return std::nullopt;
}

TEST(HubFilenameGuard, ValidationLimitsAndOrder) {
    // The outer object is the first level and the arrays supply the rest: a depth of 20 is one
    // object and 19 arrays. The depth must be at least 1.
    const auto nested = [](int depth) {
        return std::string(R"({"siblings":[],"deep":)") + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
    };
    std::vector<std::string> many(4096, "a");
    struct Case {
        const char* name;
        std::string body;
        std::optional<HubFilenameGuardError> expected;
    };
    // Several cases break two rules at once to fix the order of the checks. Broken text with 21
    // brackets is reported as too deep, not as unparsable, and 4097 siblings are reported by their
    // number although the first name is unsafe. The 4096 equal names also show that duplicates are
    // accepted.
    const std::vector<Case> cases = {
        {"20 levels", nested(20), std::nullopt},
        {"21 levels", nested(21), HubFilenameGuardError(Kind::oversizedListing, "nested deeper than 20 levels")},
        {"21 levels of broken text", std::string(21, '['), HubFilenameGuardError(Kind::oversizedListing, "nested deeper than 20 levels")},
        {"4096 siblings", listingOf(many), std::nullopt},
        {"4097 siblings, the first unsafe",
         [&] {
             auto more = many;
             more.push_back("a");
             more[0] = "/etc";
             return listingOf(more);
         }(),
         HubFilenameGuardError(Kind::oversizedListing, "4097 siblings, more than the 4096 expected")},
        {"the first unsafe name in listing order", listingOf({"ok", "a/../b", "/root"}),
         HubFilenameGuardError(Kind::unsafeFilename, "a/../b")},
        {"extra keys are ignored", R"({"siblings":[{"rfilename":"a","x":[1]}],"other":{"k":2}})", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(validationFailure(c.body), c.expected);
    }
    for (const std::string& notAListing : std::vector<std::string>{std::string(R"({"files":[]})"), std::string(R"({"siblings":[{"name":"a"}]})"),
                                          std::string("[]"), std::string("not json")}) {
        SCOPED_TRACE(notAListing);
        const auto failure = validationFailure(notAListing);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind(), Kind::listingUnavailable);
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test. The parser's own words follow the bracket and are left open.
        EXPECT_EQ(std::string(failure->what()).rfind("Could not verify the model repository's file listing before "
                                                     "download: could not parse repository listing (", 0), 0u)
            << failure->what();
    }
}

TEST(HubFilenameGuard, UnsafeAndSafeNames) {
    // Dots count only when they make up a whole path segment, so "A..b" passes. The longest
    // accepted name has 1024 characters.
    for (const std::string& safe : std::vector<std::string>{"model.onnx", "a/b/c/weights.bin", ".gitattributes", "A..b", std::string(1024, 'n')})
        EXPECT_EQ(validationFailure(listingOf({safe})), std::nullopt) << safe;
    // The name with a NUL needs its explicit length, or the string would end after "a". Empty
    // segments are refused as well, which covers "a/" and "a//b".
    for (const std::string& unsafe : std::vector<std::string>{std::string(), std::string("/abs"), std::string("a/../b"), std::string("./a"),
                                     std::string(".."), std::string("a/"), std::string("a//b"), std::string("a\\b"),
                                     std::string("a\0b", 3), std::string(1025, 'n')}) {
        // The harmless first name makes sure that the check goes on past the first entry.
        const auto failure = validationFailure(listingOf({"fine", unsafe}));
        ASSERT_TRUE(failure) << unsafe;
        EXPECT_EQ(*failure, HubFilenameGuardError(Kind::unsafeFilename, unsafe));
    }
    EXPECT_STREQ(HubFilenameGuardError(Kind::unsafeFilename, "/x").what(),
                 "Refused to download the model: the repository listed an unsafe filename (/x) that would write outside "
                 "the model cache.");
    // A NUL or another control byte in the name is shown escaped, not cut off.
    EXPECT_STREQ(HubFilenameGuardError(Kind::unsafeFilename, std::string("a\0b\n", 4)).what(),
                 "Refused to download the model: the repository listed an unsafe filename (a\\u0000b\\u000A) that would "
                 "write outside the model cache.");
}

class HubFilenameGuardHubTest : public ::testing::Test {
protected:
    QString listingPath() const {
        return QString::fromStdString("/api/models/" + kRepo + "/revision/" + kRevision);
    }
    QUrl listingUrl() const { return QUrl(hub.endpoint() + listingPath()); }
    // Gives the guard's refusal, or nothing when the download may go on. After a success that
    // reached the hub, the guard holds a pin that the caller has to release.
    std::optional<HubFilenameGuardError> preflight(HubFilenameGuard& guard, const QString& endpoint, bool cached) {
        try {
            test::await(guard.preflightListing(kRepo, kRevision, endpoint, cached));
        } catch (const HubFilenameGuardError& e) {
            return e;
        }
        return std::nullopt;
    }
    // Plays the part of a later download request: the same address as the preflight's, but without
    // the guard's mark, so a pin counts it as served to somebody else.
    HttpResponse get(HttpClient& client, const QByteArray& method = "GET") {
        HttpRequest request;
        request.url = listingUrl();
        request.method = method;
        request.maxBodyBytes = HubFilenameGuard::kMaxListingBytes;
        return test::await(client.fetch(request));
    }

    FakeHub hub;
    // Must come before the client, which is given its address and so must not outlive it.
    HttpInterceptorRegistry registry;
    HttpClient shared{&registry};
};

TEST_F(HubFilenameGuardHubTest, TheListingCapPassesExactly1MiB) {
    const std::string capped =
        "Refused to download the model: the repository listing response was larger than expected (repository listing "
        "response exceeded the 1048576-byte cap).";
    struct Case {
        const char* name;
        FakeHub::Route route;
        std::optional<std::string> expected;
    };
    // The third route field is the announced length; an empty one leaves it out. The cap therefore
    // has to hold both for the announced number and for the bytes that really arrive. A length
    // that is not a number is passed over, and the body alone decides.
    const std::vector<Case> cases = {
        {"exactly 1 MiB", {200, listingOfSize(1048576), std::nullopt, false, false}, std::nullopt},
        {"one more byte", {200, listingOfSize(1048577), std::nullopt, false, false}, capped},
        {"one more byte without a length", {200, listingOfSize(1048577), QByteArray(), false, false}, capped},
        {"announced, nothing sent", {200, {}, QByteArray("1048577"), false, false}, capped},
        {"a length that is not a number", {200, listingOfSize(1000), QByteArray("abc"), false, false}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hub.route(listingPath(), c.route);
        HubFilenameGuard guard(shared);
        const auto failure = preflight(guard, hub.endpoint(), false);
        EXPECT_EQ(failure ? std::optional<std::string>(failure->what()) : std::nullopt, c.expected);
        // The cases share one address, so a passed preflight gives its pin back before the next
        // route is asked for.
        if (!failure) guard.releaseListingPin(kRepo, kRevision, hub.endpoint());
    }
}

TEST_F(HubFilenameGuardHubTest, OfflineGoesOnOnlyWhenUnreachableAndCached) {
    // Listening on port 0 gets a free port, and closing it leaves an address where connections are
    // refused. The port has to be read before the close, as a closed server reports 0.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const QString deadEndpoint = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    // The short time-out also bounds the stalled route further down, where each preflight has to
    // run into it.
    HubFilenameGuard guard(shared, std::chrono::milliseconds(1000));
    EXPECT_EQ(preflight(guard, deadEndpoint, true), std::nullopt);
    // Going on offline validates no listing, so there is nothing to pin and nothing to release.
    EXPECT_FALSE(guard.pins().pinnedListing(QUrl(deadEndpoint + listingPath())));
    const auto refused = preflight(guard, deadEndpoint, false);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind(), Kind::networkUnavailable);

    hub.route(listingPath(), {200, {}, std::nullopt, true, false});  // stalls past the time-out
    EXPECT_EQ(preflight(guard, hub.endpoint(), true), std::nullopt);
    EXPECT_EQ(preflight(guard, hub.endpoint(), false)->kind(), Kind::networkUnavailable);

    // Reachable but refused, or an unusable endpoint: a cached copy does not help.
    hub.serve(listingPath(), QByteArray::fromStdString(listingOf({"../up"})));
    EXPECT_EQ(preflight(guard, hub.endpoint(), true), HubFilenameGuardError(Kind::unsafeFilename, "../up"));
    EXPECT_EQ(preflight(guard, "::", true), HubFilenameGuardError(Kind::listingUnavailable, "invalid endpoint"));
}

TEST_F(HubFilenameGuardHubTest, OverlappingPreflightsShareOnePinUntilTheLastRelease) {
    const QByteArray validated = QByteArray::fromStdString(listingOf({"model.onnx"}));
    hub.serve(listingPath(), validated);
    HubFilenameGuard guard(shared);
    ASSERT_EQ(preflight(guard, hub.endpoint(), false), std::nullopt);
    // From here on the hub's answer differs from the pinned one, so each body shows where it came
    // from.
    hub.serve(listingPath(), QByteArray::fromStdString(listingOf({"changed.onnx"})));
    ASSERT_EQ(preflight(guard, hub.endpoint(), false), std::nullopt);  // its marked request is answered by the pin
    EXPECT_EQ(hub.countFor(listingPath()), 1);
    auto pin = guard.pins().pinnedListing(listingUrl());
    ASSERT_TRUE(pin);
    // Both preflights hold the pin. The second one's own request was answered from it and is
    // counted apart, so the served count stays 0 until somebody else asks.
    EXPECT_EQ(pin->refCount, 2);
    EXPECT_EQ(pin->selfServedCount, 1);
    EXPECT_EQ(pin->servedCount, 0);

    EXPECT_EQ(get(shared).body, validated);  // the engine's request gets the validated bytes
    EXPECT_EQ(get(shared, "POST").body.toStdString(), listingOf({"changed.onnx"}));  // not answered from the pin
    HttpClient session;
    EXPECT_EQ(get(session).body.toStdString(), listingOf({"changed.onnx"}));  // no interceptors there
    // Only the plain GET through the shared client counted; the POST and the separate session went
    // to the hub.
    EXPECT_EQ(guard.pins().pinnedListing(listingUrl())->servedCount, 1);

    guard.releaseListingPin(kRepo, kRevision, hub.endpoint());
    // One holder is left, so the pin still answers. After the second release the same request
    // reaches the hub again.
    EXPECT_EQ(get(shared).body, validated);
    guard.releaseListingPin(kRepo, kRevision, hub.endpoint());
    EXPECT_FALSE(guard.pins().pinnedListing(listingUrl()));
    EXPECT_EQ(get(shared).body.toStdString(), listingOf({"changed.onnx"}));
    guard.releaseListingPin(kRepo, kRevision, hub.endpoint());  // nothing pinned: nothing happens
}

TEST(HubListingPinTable, UnpinAnswersTheServedCountOnlyAtTheLastRelease) {
    HubListingPinTable pins;
    const QUrl url("https://hub.example/api/models/o/n/revision/r");
    EXPECT_EQ(pins.unpinListing(url), std::nullopt);
    pins.pinListing(url, "first", {});
    pins.pinListing(url, "second", {});
    // Pinning an address again only adds a holder; the first bytes stay.
    EXPECT_EQ(pins.pinnedListing(url)->data, "first");
    pins.recordServed(url, true);
    // No value means either that nothing was pinned, as above, or that another holder remains, as
    // here. A number comes only with the release that removes the pin.
    EXPECT_EQ(pins.unpinListing(url), std::nullopt);
    EXPECT_EQ(pins.unpinListing(url), 0);  // only the marked request was served: the release logs a fault
    pins.pinListing(url, "again", {});
    pins.recordServed(url, false);
    // The new pin started counting afresh, and an unmarked request does count.
    EXPECT_EQ(pins.unpinListing(url), 1);
}

}  // namespace
}  // namespace dorvik
