#pragma once
// What came back for a request: the status (-1 when the answer was not HTTP), the headers as received and,
// for an in-memory fetch, the body.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

namespace dorvik {

struct HttpResponse {
    QUrl url;
    int statusCode = -1;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray& name) const {
        for (const auto& [key, value] : headers)
            if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
        return {};
    }
};

}  // namespace dorvik
