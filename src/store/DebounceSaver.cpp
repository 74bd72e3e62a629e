#include "store/DebounceSaver.h"

#include "platform/Background.h"

#include <algorithm>

namespace dorvik {
namespace {

// The store owns its saver alone, yet a saver with a waiting request keeps itself alive until it has
// saved: the store's handle holds the shared saver.
class StoreSaver : public ProjectStoreServices::Saver {
public:
    explicit StoreSaver(std::shared_ptr<DebounceSaver> saver) : saver_(std::move(saver)) {}
    void schedule() override { saver_->schedule(); }
    QCoro::Task<> flush() override { return saver_->flush(); }

private:
    std::shared_ptr<DebounceSaver> saver_;
};

}  // namespace

ProjectStoreServices::SaverFactory DebounceSaver::storeFactory(std::shared_ptr<DebounceClock> clock) {
    return [clock](std::function<QCoro::Task<>()> saveAction) -> std::unique_ptr<ProjectStoreServices::Saver> {
        return std::make_unique<StoreSaver>(create(std::move(saveAction), clock));
    };
}

std::shared_ptr<DebounceSaver> DebounceSaver::create(SaveAction save, std::shared_ptr<DebounceClock> clock,
                                                     double quietWaitSeconds, double maxWaitSeconds) {
    return std::shared_ptr<DebounceSaver>(
        new DebounceSaver(std::move(save), std::move(clock), quietWaitSeconds, maxWaitSeconds));
}

DebounceSaver::DebounceSaver(SaveAction save, std::shared_ptr<DebounceClock> clock, double quietWait, double maxWait)
    : quietWait_(quietWait), maxWait_(maxWait), save_(std::move(save)), clock_(std::move(clock)) {}

void DebounceSaver::schedule() {
    const auto now = clock_->now();
    if (!firstPendingTime_) firstPendingTime_ = now;
    pendingWait_.reset();
    // Elapsed time is wall-clock; as a burst ages its wait shrinks towards zero.
    const double elapsed = std::chrono::duration<double>(now - *firstPendingTime_).count();
    const double wait = std::min(quietWait_, std::max(0.0, maxWait_ - elapsed));
    pendingWait_ = clock_->after(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(wait)),
                                 [self = shared_from_this()] { self->waitEnded(); });
}

void DebounceSaver::waitEnded() {
    firstPendingTime_.reset();
    pendingWait_.reset();
    // Runs on by itself; a request from now on opens a new burst.
    background::detach(runSave(shared_from_this()), "DebounceSaver");
}

QCoro::Task<> DebounceSaver::runSave(std::shared_ptr<DebounceSaver> self) { co_await self->save_(); }

QCoro::Task<> DebounceSaver::flush() {
    auto self = shared_from_this();
    pendingWait_.reset();
    const bool wasPending = firstPendingTime_.has_value();
    firstPendingTime_.reset();
    if (wasPending) co_await save_();
}

}  // namespace dorvik
