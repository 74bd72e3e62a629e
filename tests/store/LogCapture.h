/*
 * Qt takes a plain function as message handler, so a static pointer leads it to the living
 * capture. Messages of the chosen category are stored and go no further; others pass to the
 * handler that was installed before.
 */
#pragma once
// Collects what one logging category prints while the capture lives.
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace dorvik::test {

class LogCapture {
public:
    explicit LogCapture(const QString& category) : category_(category) {
        // The pointer is set before the handler goes in, and the destructor removes the handler
        // before clearing it.
        current() = this;
        previous_ = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() {
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const QStringList& messages() const { return messages_; }
    void clear() { messages_.clear(); }

private:
    static LogCapture*& current() {
        static LogCapture* capture = nullptr;
        return capture;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        LogCapture* self = current();
        if (self && context.category && QString::fromUtf8(context.category) == self->category_)
            self->messages_ << message;
        else if (self && self->previous_)
            self->previous_(type, context, message);
    }

    QString category_;
    QStringList messages_;
    QtMessageHandler previous_ = nullptr;
};

}  // namespace dorvik::test
