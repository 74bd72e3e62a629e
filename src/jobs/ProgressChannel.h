#pragma once
// Progress reports from any thread, delivered on the owner's thread. Reports coalesce: while one waits for
// the owner's event loop, a newer one replaces it, so a fast worker (a byte copy reporting every chunk) costs
// the owner one delivery per turn of its loop however often it reports. Closing the channel drops what waits
// and everything posted later: a row that has moved on hears no stale report of its own.
//
// A channel is a cheap handle; copies share one queue. Deliveries stop once the owner is gone.
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace dorvik {

template <class Report>
class ProgressChannel {
public:
    using Deliver = std::function<void(const Report&)>;

    ProgressChannel(QObject* owner, Deliver deliver) : state_(std::make_shared<State>()) {
        state_->owner = owner;
        state_->deliver = std::move(deliver);
    }

    // Any thread.
    void post(Report report) const {
        {
            std::lock_guard guard(state_->lock);
            if (state_->closed) return;
            const bool scheduled = state_->waiting.has_value();
            state_->waiting = std::move(report);
            if (scheduled) return;
        }
        QObject* owner = state_->owner.data();
        if (!owner) return;
        QMetaObject::invokeMethod(owner, [state = state_] { state->flush(); }, Qt::QueuedConnection);
    }

    // Any thread; once closed, a channel stays closed.
    void close() const {
        std::lock_guard guard(state_->lock);
        state_->closed = true;
        state_->waiting.reset();
    }

private:
    struct State {
        std::mutex lock;
        std::optional<Report> waiting;
        bool closed = false;
        QPointer<QObject> owner;
        Deliver deliver;

        void flush() {
            std::optional<Report> report;
            {
                std::lock_guard guard(lock);
                report.swap(waiting);
            }
            if (report && deliver) deliver(*report);
        }
    };
    std::shared_ptr<State> state_;
};

}  // namespace dorvik
