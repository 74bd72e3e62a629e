#pragma once
// Calls a function at once, then at most once per interval for the requests that came meanwhile: a source
// that reports far more often than the eye can follow (a run of short files, a copy's byte count) costs one
// redraw per interval, and the last request is always answered.
#include <QObject>
#include <QTimer>

#include <functional>

namespace dorvik {

class PacedCall : public QObject {
    Q_OBJECT
public:
    PacedCall(int intervalMs, std::function<void()> call, QObject* parent);

    // Calls now when nothing was called in the last interval, else once it is over.
    void request();

private:
    std::function<void()> call_;
    QTimer interval_;
    bool waiting_ = false;
};

}  // namespace dorvik
