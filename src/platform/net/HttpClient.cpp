/*
 * Runs one HTTP exchange as a coroutine, collecting the body in memory or writing it to a new
 * file. A registered interceptor may answer first; otherwise the request goes to Qt's network
 * manager, whose signals feed a shared Transfer while the coroutine waits for the reply to finish.
 * The callbacks only record a refusal and schedule an abort; the coroutine alone throws, removes
 * the partial file or builds the response.
 */
#include "platform/net/HttpClient.h"

#include <QCoro/QCoroSignal>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>

#include <charconv>
#include <mutex>
#include <string>
#include <system_error>

namespace dorvik {
namespace {

using Kind = HttpErrorKind;

// The coroutine can resume from inside the reply's finished signal, where deleting the reply
// directly is not allowed, so deletion waits for the event loop.
struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};

std::string capSentence(std::int64_t cap) {
    return "The response body exceeded the cap of " + std::to_string(cap) + " bytes.";
}

// The one outcome of a transfer, decided by whichever callback gets there first.
class Transfer {
public:
    // True for the caller that settled it; every later caller is ignored.
    bool settle() {
        const std::lock_guard guard(lock_);
        const bool was = settled_;
        settled_ = true;
        return !was;
    }
    bool settled() const {
        const std::lock_guard guard(lock_);
        return settled_;
    }
    std::optional<HttpError> failure;
    QByteArray body;
    std::int64_t received = 0;
    std::unique_ptr<QFile> sink;

private:
    mutable std::mutex lock_;
    bool settled_ = false;
};

// Transport errors that still carry an HTTP answer (a status and headers from the server).
bool isHttpAnswer(QNetworkReply::NetworkError error) {
    // Qt reports a 404 as error 203 and a 500 as error 401, so both count as answers; a refused
    // connection, error 1, does not.
    const int code = int(error);
    return error == QNetworkReply::NoError || (code >= 201 && code <= 299) || (code >= 401 && code <= 499);
}

HttpError transportError(const QNetworkReply& reply) {
    const std::string text = reply.errorString().toStdString();
    switch (reply.error()) {
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyNotFoundError:
            return {Kind::cannotConnect, text};
        case QNetworkReply::RemoteHostClosedError:
        case QNetworkReply::ProxyConnectionClosedError:
            return {Kind::connectionLost, text};
        case QNetworkReply::HostNotFoundError:
            return {Kind::hostNotFound, text};
        case QNetworkReply::TimeoutError:
        case QNetworkReply::ProxyTimeoutError:
        case QNetworkReply::OperationCanceledError:  // the stall time-out; our own aborts settle first
            return {Kind::timedOut, "The request timed out."};
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::BackgroundRequestNotAllowedError:
            return {Kind::notConnected, text};
        case QNetworkReply::SslHandshakeFailedError:
            return {Kind::tlsFailed, text};
        default:
            return {Kind::unknown, text};
    }
}

}  // namespace

// std::from_chars takes a leading "-" but not "+", so one plus is stripped by hand: "+5" gives 5,
// while "+", "++5" and "+-5" give none. Trailing characters, as in "5 ", also give none, because
// the parse has to reach the end.
std::optional<std::int64_t> parseContentLength(QByteArrayView text) {
    const char* first = text.data();
    const char* last = first + text.size();
    const bool plus = first != last && *first == '+';
    if (plus) ++first;
    if (first == last || *first == '+' || (plus && *first == '-')) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last) return std::nullopt;
    return value;
}

HttpClient::HttpClient(HttpInterceptorRegistry* interceptors)
    : interceptors_(interceptors), network_(std::make_unique<QNetworkAccessManager>()) {}

HttpClient::~HttpClient() = default;

QCoro::Task<HttpResponse> HttpClient::fetch(HttpRequest request) {
    co_return co_await transfer(std::move(request), std::nullopt);
}

QCoro::Task<HttpResponse> HttpClient::download(HttpRequest request, std::filesystem::path file) {
    co_return co_await transfer(std::move(request), std::move(file));
}

QCoro::Task<HttpResponse> HttpClient::transfer(HttpRequest request, std::optional<std::filesystem::path> file) {
    // Interceptors are asked before the scheme is checked, so they can answer URLs that are
    // neither http nor https.
    if (interceptors_) {
        if (const auto interceptor = interceptors_->handlerFor(request)) {
            HttpResponse answer = interceptor->respond(request);
            if (file) {
                QFile out(QString::fromStdString(file->string()));
                if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) || out.write(answer.body) != answer.body.size())
                    throw HttpError(Kind::writeFailed, out.errorString().toStdString());
                answer.body.clear();
            }
            co_return answer;
        }
    }
    const QString scheme = request.url.scheme();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        throw HttpError(Kind::unknown, "Unsupported URL: " + request.url.toString().toStdString());

    // Shared because the callbacks hold it too, and they live as long as the reply, which outlasts
    // this coroutine until its deferred deletion.
    auto transfer = std::make_shared<Transfer>();
    if (file) {
        transfer->sink = std::make_unique<QFile>(QString::fromStdString(file->string()));
        // An existing file makes this open fail, and the throw comes before any call to
        // removeFile, so that file stays untouched.
        if (!transfer->sink->open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw HttpError(Kind::writeFailed, transfer->sink->errorString().toStdString());
    }
    // Closes before removing, since some platforms refuse to delete an open file. A failed removal
    // is ignored so that the caller still gets the original error.
    const auto removeFile = [&] {
        if (!file) return;
        transfer->sink->close();
        std::error_code ignored;
        std::filesystem::remove(*file, ignored);
    };

    QNetworkRequest outgoing(request.url);
    outgoing.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    outgoing.setTransferTimeout(int(request.timeout.count()));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    outgoing.setSslConfiguration(tls);
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(
        network_->sendCustomRequest(outgoing, request.method.isEmpty() ? QByteArray("GET") : request.method));
    QNetworkReply* raw = reply.get();
    const std::int64_t cap = request.maxBodyBytes;

    // Only the first refusal is stored; a later one schedules another abort but leaves the
    // recorded failure alone.
    const auto refuse = [transfer, raw](HttpError error) {
        if (transfer->settle()) transfer->failure = std::move(error);
        // Not from inside the reply's own signal: abort() finishes the reply on the spot.
        QMetaObject::invokeMethod(raw, &QNetworkReply::abort, Qt::QueuedConnection);
    };
    // Bytes are counted before they are stored, so the chunk that passes the cap is dropped whole:
    // with a cap of 100 and chunks of 60 and 50, the count reaches 110 and the body stays at 60.
    // Once the transfer is settled, chunks are still read but discarded.
    const auto drain = [transfer, raw, cap, refuse] {
        if (!raw->isReadable()) return;
        const QByteArray chunk = raw->readAll();
        if (transfer->settled() || chunk.isEmpty()) return;
        transfer->received += chunk.size();
        if (transfer->received > cap) return refuse(HttpError(Kind::bodyTooLarge, capSentence(cap), cap));
        if (!transfer->sink) {
            transfer->body.append(chunk);
        } else if (transfer->sink->write(chunk) != chunk.size()) {
            refuse(HttpError(Kind::writeFailed, transfer->sink->errorString().toStdString()));
        }
    };
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [transfer, raw, cap, refuse] {
        if (transfer->settled()) return;
        const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 300 && status < 400) return;  // a redirect's own headers do not describe the body
        // A missing header reads as empty and parses to none, which leaves the running count in
        // drain as the check.
        const auto announced = parseContentLength(raw->rawHeader("Content-Length"));
        if (announced && *announced > cap) refuse(HttpError(Kind::bodyTooLarge, capSentence(cap), cap));
    });
    QObject::connect(raw, &QNetworkReply::readyRead, raw, drain);

    // A reply that has already finished will not signal again, and waiting for it would suspend
    // forever.
    if (!raw->isFinished()) {
        auto finished = qCoro(raw, &QNetworkReply::finished);
        co_await finished;
    }
    // Picks up bytes still buffered at the finish. It can itself refuse the transfer, so it has to
    // run before the failure is checked.
    drain();

    // Checked before the reply's own error: a refusal aborts the reply, which Qt reports as a
    // cancelled operation and transportError would turn into a time-out.
    if (transfer->failure) {
        removeFile();
        throw *transfer->failure;
    }
    transfer->settle();
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A status alone is not enough: a connection lost partway through a 200 body has one and still
    // has to fail.
    if (!status.isValid() || !isHttpAnswer(raw->error())) {
        removeFile();
        if (raw->error() == QNetworkReply::NoError) throw HttpError(Kind::noResponse, "The server sent no response.");
        throw transportError(*raw);
    }
    // QFile buffers its writes, so a full disk may show only here. The error text is taken before
    // removeFile closes the file, since closing can reset it.
    if (file && !transfer->sink->flush()) {
        HttpError error(Kind::writeFailed, transfer->sink->errorString().toStdString());
        removeFile();
        throw error;
    }
    if (file) transfer->sink->close();
    HttpResponse response;
    // After redirects this is the address that finally answered, not the one requested.
    response.url = raw->url();
    response.statusCode = status.toInt();
    for (const auto& pair : raw->rawHeaderPairs()) response.headers.append(pair);
    response.body = std::move(transfer->body);
    co_return response;
}

}  // namespace dorvik
