// The store may go away while its services still work for it (at exit, registry and file work is still in
// flight): the store's coroutines then finish without touching it. Run under AddressSanitizer, a coroutine
// that resumed into the freed store fails these tests.
#include "StoreFakes.h"
#include "TestProjects.h"
#include "support/Await.h"
#include "support/Fixtures.h"

#include "store/ClipEdits.h"
#include "store/ProjectFileIO.h"

#include <QTest>
#include <gtest/gtest.h>

namespace dorvik {
namespace {

using namespace test;

const fs::path kFile = "/projects/P1.qvdorvik";

TEST(ProjectStoreLifetime, WorkInFlightWhenTheStoreGoesEndsWithoutTouchingIt) {
    struct Case {
        const char* call;  // the service call still running when the store goes
        bool open;         // the store has kFile open, with an unsaved edit, before the call starts
        std::function<QCoro::Task<>(ProjectStore&)> start;
    };
    const Case cases[] = {
        {"load", false, [](ProjectStore& s) { return s.open(kFile); }},
        {"record", false, [](ProjectStore& s) { return s.open(kFile); }},
        {"recentSummaries", false, [](ProjectStore& s) { return s.open(kFile); }},
        {"save", true, [](ProjectStore& s) { return s.save(); }},
        {"update", true, [](ProjectStore& s) { return s.save(); }},
        {"save", true, [](ProjectStore& s) { return s.close(); }},
        {"update", true, [](ProjectStore& s) { return s.flushAndSave(); }},
        {"save", false,
         [](ProjectStore& s) -> QCoro::Task<> { co_await s.createProject(makeProject(0, "New"), "/projects/New.qvdorvik"); }},
        {"writeBackup", true, [](ProjectStore& s) -> QCoro::Task<> { co_await s.backupNow(); }},
        {"forget", false, [](ProjectStore& s) { return s.forgetRecentProject(kFile.string()); }},
        {"recentSummaries", false, [](ProjectStore& s) { return s.refreshRecentProjects(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        StoreRig rig;
        rig.io->files[kFile] = makeProject(3);
        auto store = std::make_unique<ProjectStore>(rig.services());
        if (c.open) {
            test::await(store->open(kFile));
            store->apply(clip_edits::setRating("c1", 4));
        }
        auto gate = std::make_shared<ServiceGate>();
        gate->call = c.call;
        rig.io->gate = rig.registry->gate = rig.backups->gate = gate;

        QCoro::Task<> running = c.start(*store);
        ASSERT_TRUE(QTest::qWaitFor([&] { return gate->reached; }, 5000));
        store.reset();
        gate->release();
        test::await(std::move(running));
    }
}

TEST(ProjectStoreLifetime, TheRealServicesOutliveTheirStoreAndFinishItsWork) {
    // The store holds the only references: its file service and registry finish the calls in flight as they go,
    // and the calls' ends reach coroutines of a store that no longer exists.
    TempDir dir;
    const fs::path file = dir.path() / "Shoot.qvdorvik";
    {
        ProjectFileIO writer;
        test::await(writer.save(makeProject(2), file, false));
    }
    for (int suspensions = 0; suspensions < 4; ++suspensions) {
        SCOPED_TRACE(suspensions);
        StoreRig rig;
        ProjectStoreServices services = rig.services();
        services.io = std::make_shared<ProjectFileIO>();
        services.registry = std::make_shared<ProjectRegistry>(dir.path() / "registry.json");
        auto store = std::make_unique<ProjectStore>(std::move(services));
        QCoro::Task<> opening = store->open(file);
        // Lets the open go on for a while: through the load, then into the registry.
        for (int i = 0; i < suspensions; ++i) QCoreApplication::processEvents();
        store.reset();
        test::await(std::move(opening));
    }
}

}  // namespace
}  // namespace dorvik
