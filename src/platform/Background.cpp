#include "platform/Background.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <mutex>
#include <semaphore>
#include <thread>

namespace dorvik::background::detail {

namespace {

// Jobs on their way to the pool. Starting a job takes the pool's lock, which its workers take too, and a worker
// that loses the processor while holding it keeps whoever waits for it waiting: on a busy machine that held the
// window for milliseconds at each posted step of a run. A poster only pushes onto a lock-free list and wakes one
// thread of ours, which takes the list and starts its jobs in order.
class Outbox {
public:
    void post(std::function<void()> job) {
        std::call_once(started_, [this] { std::thread([this] { handOn(); }).detach(); });
        auto* node = new Node{std::move(job), nullptr};
        waiting_.fetch_add(1, std::memory_order_relaxed);
        Node* head = head_.load(std::memory_order_relaxed);
        do {
            node->next = head;
        } while (!head_.compare_exchange_weak(head, node, std::memory_order_release, std::memory_order_relaxed));
        wake_.release();
    }

    // Jobs posted and not yet with the pool.
    int waiting() const { return waiting_.load(std::memory_order_acquire); }

private:
    struct Node {
        std::function<void()> job;
        Node* next;
    };

    [[noreturn]] void handOn() {
        for (;;) {
            wake_.acquire();
            Node* taken = head_.exchange(nullptr, std::memory_order_acquire);
            // The list holds the latest first: turned round, the jobs start in the order they were posted.
            Node* ordered = nullptr;
            while (taken) {
                Node* next = taken->next;
                taken->next = ordered;
                ordered = taken;
                taken = next;
            }
            while (ordered) {
                Node* next = ordered->next;
                QThreadPool::globalInstance()->start(std::move(ordered->job));
                delete ordered;
                waiting_.fetch_sub(1, std::memory_order_release);
                ordered = next;
            }
        }
    }

    std::once_flag started_;
    std::atomic<Node*> head_{nullptr};
    std::atomic<int> waiting_{0};
    std::counting_semaphore<> wake_{0};
};

// Lives as long as the process, like the thread that serves it.
Outbox& outbox() {
    static Outbox* const box = new Outbox;
    return *box;
}

}  // namespace

void postToPool(std::function<void()> job) { outbox().post(std::move(job)); }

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

std::atomic<int>& detachedRunning() {
    static std::atomic<int> running{0};
    return running;
}

}  // namespace dorvik::background::detail

namespace dorvik::background {

void waitForPool() {
    while (detail::outbox().waiting() > 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
    QThreadPool::globalInstance()->waitForDone();
}

void settle() {
    // A resumed task may start another job, so a few rounds; a task that keeps starting jobs is not
    // waited for forever.
    for (int round = 0; round < 5; ++round) {
        waitForPool();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (QThreadPool::globalInstance()->activeThreadCount() == 0 && detail::outbox().waiting() == 0) return;
    }
}

bool settleDetached(std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (detail::detachedRunning().load() > 0) {
        if (std::chrono::steady_clock::now() >= until) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace dorvik::background
