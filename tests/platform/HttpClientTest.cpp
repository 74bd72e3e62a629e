/*
 * Runs HttpClient against a local fake server and checks body caps, error kinds, downloads to a
 * file and interceptors. Each fetch or download is awaited, which gives either a response or an
 * HttpError. An HTTP status such as 404 counts as a response; errors are for answers that are too
 * large, late, impossible to get or not allowed.
 */
#include "platform/net/HttpClient.h"

#include "support/Await.h"
#include "support/FakeHub.h"

#include <QCoreApplication>
#include <QDir>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace dorvik {
namespace {

using test::FakeHub;

HttpRequest requestFor(const FakeHub& hub, const QString& path, std::int64_t cap) {
    HttpRequest request;
    request.url = QUrl(hub.endpoint() + path);
    request.maxBodyBytes = cap;
    return request;
}

// An empty result means the fetch was answered, whatever its status, so success and failure cases
// can share one comparison.
std::optional<HttpError::Kind> failureKind(HttpClient& client, HttpRequest request) {
    try {
        test::await(client.fetch(std::move(request)));
    } catch (const HttpError& e) {
        return e.kind();
    }
    return std::nullopt;
}

TEST(HttpClient, TheBodyCapPassesExactlyNBytes) {
    FakeHub hub;
    struct Case {
        const char* name;
        // The route's third value controls the announced length: nullopt sends the true one, an
        // empty array sends none, and other text goes out as it stands.
        FakeHub::Route route;
        std::optional<HttpError::Kind> expected;
    };
    // The cap is 100 for all cases. An announced 101 is refused even though no body follows;
    // without a usable length the received bytes are counted, so 100 pass and 101 fail.
    const std::vector<Case> cases = {
        {"N with its length", {200, QByteArray(100, 'a'), std::nullopt, false, false}, std::nullopt},
        {"N without a length", {200, QByteArray(100, 'a'), QByteArray(), false, false}, std::nullopt},
        {"N+1 with its length", {200, QByteArray(101, 'a'), std::nullopt, false, false}, HttpError::Kind::bodyTooLarge},
        {"N+1 without a length", {200, QByteArray(101, 'a'), QByteArray(), false, false}, HttpError::Kind::bodyTooLarge},
        {"N+1 announced, nothing sent", {200, {}, QByteArray("101"), false, false}, HttpError::Kind::bodyTooLarge},
        {"a length that is not a number: the bytes decide", {200, QByteArray(100, 'a'), QByteArray("lots"), false, false},
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hub.route("/body", c.route);
        // A new client for each case keeps connections left by a refused body out of the next one.
        HttpClient client;
        EXPECT_EQ(failureKind(client, requestFor(hub, "/body", 100)), c.expected);
    }
}

TEST(HttpClient, AnyStatusIsAnAnswerWithItsBody) {
    FakeHub hub;
    hub.route("/missing", {404, "gone", std::nullopt, false, false});
    HttpClient client;
    const HttpResponse response = test::await(client.fetch(requestFor(hub, "/missing", 100)));
    EXPECT_EQ(response.statusCode, 404);
    EXPECT_EQ(response.body, "gone");
    // "gone" is 4 bytes long.
    EXPECT_EQ(response.header("content-length"), "4");
}

TEST(HttpClient, UnreachableHostsAndStallsAreUnreachable) {
    QTcpServer closed;
    // Port 0 lets the system pick a free port. Once the listener is closed, nothing should answer
    // there and the connection is refused.
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 port = closed.serverPort();
    closed.close();
    HttpClient client;
    HttpRequest refused;
    refused.url = QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(port));
    try {
        test::await(client.fetch(refused));
        FAIL() << "a closed port answered";
    } catch (const HttpError& e) {
        EXPECT_TRUE(e.isUnreachable()) << e.what();
    }

    FakeHub hub;
    hub.route("/stall", {200, {}, std::nullopt, true, false});
    HttpRequest stalled = requestFor(hub, "/stall", 100);
    // The route never completes its answer, so this short timeout is what ends the wait.
    stalled.timeout = std::chrono::milliseconds(200);
    EXPECT_EQ(failureKind(client, stalled), HttpError::Kind::timedOut);
}

TEST(HttpClient, ADownloadLeavesNoFileWhenItFails) {
    FakeHub hub;
    // No length is announced, so the excess shows only once the body is arriving, when part of it
    // may already have been written.
    hub.route("/big", {200, QByteArray(101, 'a'), QByteArray(), false, false});
    hub.serve("/ok", "abc");
    // The process id keeps test runs that go on at the same time out of each other's folder.
    const QString folder = QDir::tempPath() + "/dorvik-http-" + QString::number(QCoreApplication::applicationPid());
    QDir().mkpath(folder);
    const std::filesystem::path file = (folder + "/body").toStdString();
    HttpClient client;
    EXPECT_THROW(test::await(client.download(requestFor(hub, "/big", 100), file)), HttpError);
    EXPECT_FALSE(std::filesystem::exists(file));
    // The same path is used again, so the failed download must not have left anything that blocks
    // it.
    const HttpResponse response = test::await(client.download(requestFor(hub, "/ok", 100), file));
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(std::filesystem::file_size(file), 3u);
    QDir(folder).removeRecursively();
}

// Answers a single path itself and counts its answers, so a test can tell them from those of the
// server.
class Answering : public HttpInterceptor {
public:
    bool canHandle(const HttpRequest& request) const override { return request.url.path() == "/intercepted"; }
    HttpResponse respond(const HttpRequest&) override {
        ++answered;
        HttpResponse response;
        response.statusCode = 200;
        response.body = "from the interceptor";
        return response;
    }
    int answered = 0;
};

TEST(HttpClient, OnlyTheSharedClientConsultsInterceptors) {
    FakeHub hub;
    hub.serve("/intercepted", "from the network");
    // The client gets a plain pointer to the registry, which is declared first and so outlives it.
    HttpInterceptorRegistry registry;
    const auto interceptor = std::make_shared<Answering>();
    registry.add(interceptor);
    HttpClient shared(&registry);
    HttpClient session;
    EXPECT_EQ(test::await(shared.fetch(requestFor(hub, "/intercepted", 100))).body, "from the interceptor");
    EXPECT_EQ(test::await(session.fetch(requestFor(hub, "/intercepted", 100))).body, "from the network");
    // One answer on each side: the intercepted request did not also reach the server, and the
    // client without a registry did not ask the interceptor.
    EXPECT_EQ(interceptor->answered, 1);
    EXPECT_EQ(hub.countFor("/intercepted"), 1);
}

TEST(HttpClient, ContentLengthReadsAsASignedDecimal) {
    // One leading sign is accepted, so a caller has to expect negative values. Spaces, trailing
    // letters, a hex prefix and a second sign are refused, as are the twenty nines, which exceed a
    // signed 64-bit integer.
    EXPECT_EQ(parseContentLength("1048577"), 1048577);
    EXPECT_EQ(parseContentLength("+12"), 12);
    EXPECT_EQ(parseContentLength("-3"), -3);
    for (const char* bad : {"", "+", "-", "12a", " 12", "0x10", "++1", "+-1", "99999999999999999999"})
        EXPECT_EQ(parseContentLength(bad), std::nullopt) << bad;
}

TEST(HttpClient, OnlyHttpSchemesGoOut) {
    HttpClient client;
    HttpRequest request;
    // A file URL has to fail with an error instead of returning the content of a local file.
    request.url = QUrl("file:///etc/hostname");
    EXPECT_EQ(failureKind(client, request), HttpError::Kind::unknown);
}

}  // namespace
}  // namespace dorvik
