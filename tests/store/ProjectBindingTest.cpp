// A long run's binding to the project it started for: open only while that very project stays open.
#include "StoreFakes.h"
#include "TestProjects.h"
#include "support/Await.h"

#include "store/ClipEdits.h"
#include "store/ProjectBinding.h"

#include <gtest/gtest.h>

namespace dorvik {
namespace {

using namespace test;

const fs::path kFile = "/projects/P1.qvdorvik";
const fs::path kOther = "/projects/P2.qvdorvik";

TEST(ProjectBinding, StaysOpenOnlyWhileTheSameProjectIsOpenInTheSameSession) {
    struct Case {
        const char* what;
        // Takes the owning pointer by reference so that a case can destroy the store itself, not
        // just act on it.
        std::function<void(std::unique_ptr<ProjectStore>&)> after;  // what happens once the run has bound
        bool stillOpen;
    };
    // Editing changes the project but not its session, so the binding holds. Closing and reopening
    // the same file gives the same path and content, yet the binding stays ended: it follows the
    // session, not the file.
    const Case cases[] = {
        {"nothing", [](auto&) {}, true},
        {"an edit", [](auto& s) { s->apply(clip_edits::setRating("c1", 4)); }, true},
        {"closed", [](auto& s) { test::await(s->close()); }, false},
        {"closed and opened again", [](auto& s) {
             test::await(s->close());
             test::await(s->open(kFile));
         }, false},
        {"another project opened", [](auto& s) { test::await(s->open(kOther)); }, false},
        {"the store gone", [](auto& s) { s.reset(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StoreRig rig;
        rig.io->files[kFile] = makeProject(3);
        rig.io->files[kOther] = makeProject(2, "Other");
        // A separate store on the heap, since the last case destroys it while the binding lives
        // on.
        auto store = std::make_unique<ProjectStore>(rig.services());
        test::await(store->open(kFile));
        const ProjectBinding binding = store->binding();
        ASSERT_TRUE(binding.stillOpen());
        EXPECT_EQ(binding.projectFile(), store->project()->filePath);
        c.after(store);
        // In the last case the store no longer exists here, so the binding has to answer without
        // reaching into it, and `store` must not be used below this point.
        EXPECT_EQ(binding.stillOpen(), c.stillOpen);
        EXPECT_EQ(binding.store() != nullptr, c.stillOpen);
    }
}

TEST(ProjectBinding, WithoutAProjectBindsToNothing) {
    StoreRig rig;
    ProjectStore store(rig.services());
    EXPECT_FALSE(store.binding().stillOpen());
    EXPECT_FALSE(ProjectBinding().stillOpen());
}

}  // namespace
}  // namespace dorvik
