#pragma once
// Builds one hand-off package from a plan: reserves a new folder in the destination, writes a stub project
// file before any media, runs the rows one after another, carries the referenced LUTs and writes the final
// project file over the stub. Lives on the GUI thread; the screen makes one engine per start. It never touches
// the open project: the package is all it writes.
#include "handoff/HandoffPlan.h"
#include "handoff/HandoffProgress.h"
#include "handoff/HandoffResult.h"
#include "handoff/HandoffServices.h"
#include "export/CancelToken.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dorvik {

class ColorRenderService;
class LUTStore;

class SelectsHandoffEngine : public QObject {
    Q_OBJECT
public:
    using ProgressCallback = std::function<void(const HandoffProgress&)>;
    using FilmstripGenerator = decltype(HandoffServices::generateFilmstrip);

    // The real rows and LUT library, `colors`' grade filters and the given filmstrip maker; `colors` and `luts`
    // must outlive the engine.
    static HandoffServices standardServices(ColorRenderService& colors, const LUTStore& luts,
                                            FilmstripGenerator generateFilmstrip);

    explicit SelectsHandoffEngine(HandoffServices services, QObject* parent = nullptr);

    // Builds the package and gives its result; never throws. `approvedRoots` are the source project's approved
    // media folders, passed to every row; `progress` is called on this thread. The engine must outlive the run.
    QCoro::Task<HandoffResult> run(HandoffPlan plan, std::vector<std::string> approvedRoots,
                                   ProgressCallback progress);

    // The two-step request of the Cancel button on the current run's token: at any stage the run starts no
    // further row; at hard the media work in flight stops too. Nothing without a run.
    void cancel();

    bool isRunning() const { return running_; }
    // The current run's token; empty before the first run and after a finished one.
    std::shared_ptr<CancelToken> cancelToken() const { return token_; }

signals:
    void isRunningChanged(bool running);

private:
    void setRunning(bool running);

    HandoffServices services_;
    std::shared_ptr<CancelToken> token_;
    bool running_ = false;
};

}  // namespace dorvik
