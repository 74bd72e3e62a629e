#pragma once
// Turns the stream of save requests that editing produces into few saves: a save starts `quietWait`
// after the latest request of a burst, and at the latest `maxWait` after the burst's first request,
// however densely requests keep coming. The saver knows nothing of projects; it only decides when to
// call the save action it was given. Used on the GUI thread only.
#include "store/DebounceClock.h"
#include "store/ProjectStoreServices.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace dorvik {

class DebounceSaver : public std::enable_shared_from_this<DebounceSaver> {
public:
    using SaveAction = std::function<QCoro::Task<>()>;

    // The store's saver waits 0.25 s of quiet, and never more than 2.0 s in all.
    static std::shared_ptr<DebounceSaver> create(SaveAction save,
                                                 std::shared_ptr<DebounceClock> clock = DebounceClock::system(),
                                                 double quietWaitSeconds = 0.25, double maxWaitSeconds = 2.0);

    // Asks for a save. The first request of a burst fixes the burst's deadline; each request replaces
    // the waiting one. A saver with a waiting request stays alive until the wait ends and saves then.
    void schedule();

    // Saves at once when a request is waiting (cancelling the wait) and returns after that save;
    // returns at once when nothing waits, even while an earlier save is still running.
    QCoro::Task<> flush();

    // True while a request waits for its save.
    bool isPending() const { return firstPendingTime_.has_value(); }

    // Makes the store's savers (0.25 s and 2.0 s) on `clock`.
    static ProjectStoreServices::SaverFactory storeFactory(std::shared_ptr<DebounceClock> clock = DebounceClock::system());

    double quietWait() const { return quietWait_; }
    double maxWait() const { return maxWait_; }

private:
    DebounceSaver(SaveAction save, std::shared_ptr<DebounceClock> clock, double quietWait, double maxWait);
    void waitEnded();
    static QCoro::Task<> runSave(std::shared_ptr<DebounceSaver> self);

    const double quietWait_;
    const double maxWait_;
    const SaveAction save_;
    const std::shared_ptr<DebounceClock> clock_;
    std::optional<std::chrono::system_clock::time_point> firstPendingTime_;
    std::unique_ptr<DebounceClock::Wait> pendingWait_;
};

}  // namespace dorvik
