#pragma once
// Builds one hand-off package from a plan: reserves a new folder in the destination, writes a stub project
// file before any media, runs the rows one after another, carries the referenced LUTs and writes the final
// project file over the stub. Lives on the GUI thread; the screen makes one engine per start. It never touches
// the open project: the package is all it writes.
#include "handoff/HandoffPlan.h"
#include "handoff/HandoffProgress.h"
#include "handoff/HandoffResult.h"
#include "handoff/HandoffRunner.h"
#include "handoff/HandoffServices.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dorvik {

class ColorRenderService;
class LUTStore;

class SelectsHandoffEngine : public HandoffRunner {
    Q_OBJECT
public:
    using FilmstripGenerator = decltype(HandoffServices::generateFilmstrip);
    using SubclipThumbnailWriter = decltype(HandoffServices::writeSubclipThumbnail);

    // The real rows and LUT library, `colors`' grade filters and the given filmstrip and subclip thumbnail makers;
    // `colors` and `luts` must outlive the engine.
    static HandoffServices standardServices(ColorRenderService& colors, const LUTStore& luts,
                                            FilmstripGenerator generateFilmstrip,
                                            SubclipThumbnailWriter writeSubclipThumbnail = {});

    explicit SelectsHandoffEngine(HandoffServices services, QObject* parent = nullptr);

    // `approvedRoots` are passed to every row. A cancel at any stage makes the run start no further row; at hard
    // the media work in flight stops too.
    QCoro::Task<HandoffResult> run(HandoffPlan plan, std::vector<std::string> approvedRoots,
                                   ProgressCallback progress) override;

private:
    HandoffServices services_;
};

}  // namespace dorvik
