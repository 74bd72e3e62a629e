#pragma once
// A model hub on 127.0.0.1 inside the test process: answers each path with a planted response (status,
// body, an exact or missing or made-up Content-Length, or no answer at all) and records every request.
// Runs on the event loop of the test's thread; one connection per request.
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <optional>
#include <vector>

namespace dorvik::test {

class FakeHub : public QObject {
public:
    struct Route {
        int status = 200;
        QByteArray body;
        // The Content-Length header's text; by default the body's size. An empty text sends no header.
        std::optional<QByteArray> contentLength;
        bool stall = false;          // accept, read the request and never answer
        bool closeAtOnce = false;    // close the connection without any answer
    };
    struct Seen {
        QByteArray method;
        QString path;
    };

    FakeHub();
    // "http://127.0.0.1:<port>"
    QString endpoint() const;
    void route(const QString& path, Route route);
    void serve(const QString& path, const QByteArray& body) { route(path, Route{200, body, std::nullopt, false, false}); }
    const std::vector<Seen>& requests() const { return seen_; }
    int countFor(const QString& path) const;

private:
    void answer(class QTcpSocket* socket);

    QTcpServer server_;
    QHash<QString, Route> routes_;
    std::vector<Seen> seen_;
};

}  // namespace dorvik::test
