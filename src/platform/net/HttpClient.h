#pragma once
// The application's HTTP client, over Qt Network. Every transfer has a stall time-out, a body cap (an
// announced Content-Length over the cap is refused before any body byte; a body that grows past it is cut
// off), TLS peer verification, redirects only to equally safe schemes, and completes exactly once: the first
// outcome (an answer, a refusal, a transport error) is the one the caller gets, later ones are dropped.
//
// The client that the application shares is built with the interceptor registry and lets a registered
// interceptor answer a request in place of the network. A client built without one (a download session of
// its own) never consults interceptors. Each client lives on the thread that made it and is used there.
#include "platform/net/HttpError.h"
#include "platform/net/HttpInterceptorRegistry.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"

#include <QByteArrayView>
#include <QCoro/QCoroTask>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace dorvik {

class HttpClient {
public:
    // With `interceptors`, the shared client; without, a session that always goes to the network.
    explicit HttpClient(HttpInterceptorRegistry* interceptors = nullptr);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    HttpInterceptorRegistry* interceptors() const { return interceptors_; }

    // The answer with its body in memory. Any HTTP status is an answer; throws HttpError otherwise.
    QCoro::Task<HttpResponse> fetch(HttpRequest request);

    // The answer with its body written to `file`, which must not exist yet; the response carries no body.
    // On any failure the file is removed before the HttpError is thrown.
    QCoro::Task<HttpResponse> download(HttpRequest request, std::filesystem::path file);

private:
    QCoro::Task<HttpResponse> transfer(HttpRequest request, std::optional<std::filesystem::path> file);

    HttpInterceptorRegistry* interceptors_;
    std::unique_ptr<QNetworkAccessManager> network_;
};

// A Content-Length value read as a decimal integer with an optional leading "+" or "-"; none when it is not
// one (empty, other characters, out of range).
std::optional<std::int64_t> parseContentLength(QByteArrayView text);

}  // namespace dorvik
