#include "platform/Background.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QThreadPool>

namespace dorvik::background::detail {

void postToPool(std::function<void()> job) { QThreadPool::globalInstance()->start(std::move(job)); }

void Hop::await_suspend(std::coroutine_handle<> awaiting) {
    // Created here, so it belongs to the awaiting thread: a call queued on it runs there.
    auto* home = new QObject;
    std::function<void()> hop = [work = std::move(work_), home, awaiting] {
        work();
        QMetaObject::invokeMethod(
            home,
            [home, awaiting] {
                home->deleteLater();
                awaiting.resume();
            },
            Qt::QueuedConnection);
    };
    post_(std::move(hop));
}

void logFailure(const char* category, std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const TaskCancelled&) {
        DORVIK_LOG_DEBUG(category) << "task cancelled";
    } catch (const std::exception& e) {
        DORVIK_LOG_ERROR(category).noquote() << QStringLiteral("task failed: %1").arg(QString::fromUtf8(e.what()));
    } catch (...) {
        DORVIK_LOG_ERROR(category) << "task failed";
    }
}

}  // namespace dorvik::background::detail

namespace dorvik::background {

void settle() {
    // A resumed task may start another job, so a few rounds; a task that keeps starting jobs is not
    // waited for forever.
    for (int round = 0; round < 5; ++round) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (QThreadPool::globalInstance()->activeThreadCount() == 0) return;
    }
}

}  // namespace dorvik::background
