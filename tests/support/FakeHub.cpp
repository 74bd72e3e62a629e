/*
 * Plays an HTTP server on a free loopback port. Each connection gathers its bytes in a property of
 * its own socket until the request head is complete, is recorded in `seen_`, and then gets the
 * route planted for its path. All of it runs in signal handlers, so nothing is answered unless the
 * owning thread's event loop turns.
 */
#include "support/FakeHub.h"

#include <QTcpSocket>

namespace dorvik::test {

FakeHub::FakeHub() {
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
        }
    });
}

QString FakeHub::endpoint() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }

void FakeHub::route(const QString& path, Route route) { routes_.insert(path, std::move(route)); }

int FakeHub::countFor(const QString& path) const {
    int count = 0;
    for (const auto& seen : seen_) count += seen.path == path ? 1 : 0;
    return count;
}

void FakeHub::answer(QTcpSocket* socket) {
    // A request may arrive in several pieces, so the bytes are kept on the socket between signals;
    // the "answered" mark stops later bytes from recording the request a second time.
    QByteArray buffered = socket->property("buffered").toByteArray() + socket->readAll();
    socket->setProperty("buffered", buffered);
    if (socket->property("answered").toBool() || !buffered.contains("\r\n\r\n")) return;
    socket->setProperty("answered", true);
    const QList<QByteArray> requestLine = buffered.left(buffered.indexOf("\r\n")).split(' ');
    const QByteArray method = requestLine.value(0);
    const QString path = QString::fromUtf8(requestLine.value(1));
    seen_.push_back({method, path});
    Route route = routes_.value(path, Route{404, "not found", std::nullopt, false, false});
    if (route.stall) return;
    if (route.closeAtOnce) {
        socket->abort();
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) + " Status\r\n";
    // A planted length may differ from the body's size: "100" with a 10-byte body makes the client
    // see a transfer cut short.
    const QByteArray length = route.contentLength.value_or(QByteArray::number(route.body.size()));
    if (!length.isEmpty()) head += "Content-Length: " + length + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head + route.body);
    socket->disconnectFromHost();
}

}  // namespace dorvik::test
