#include "app/OpenProjectFlow.h"
#include "app/SelloImportFlow.h"
#include "support/TempFiles.h"

#include "FakeShellStore.h"
#include "ScriptedPanels.h"

#include <gtest/gtest.h>

using namespace dorvik;
namespace fs = std::filesystem;

namespace {

struct SelloFlow : ::testing::Test {
    // Runs the whole flow with the panels' scripted answers and gives the store's calls.
    std::vector<std::string> run(std::deque<std::optional<fs::path>> answers) {
        panels.answers = std::move(answers);
        sello_flow::chooseSelloSelectsFile(panels, store);
        return store.calls;
    }
    test::ScriptedPanels panels;
    test::FakeShellStore store;
    test::TempDir dir;
};

}  // namespace

TEST_F(SelloFlow, PanelTextsAndFilters) {
    run({fs::path("/Volumes/Card/Day1/triage.qvsello.json"), std::nullopt});
    ASSERT_EQ(panels.seen.size(), 2u);
    const FilePanelRequest& open = panels.seen[0];
    EXPECT_EQ(open.title, "Import from Quivane Sello");
    EXPECT_EQ(open.message,
              "Choose the triage file from Quivane Sello (e.g. triage.qvsello.json, saved next to your footage).");
    EXPECT_EQ(open.prompt, "Choose");
    // Every file can be picked at once; JSON is only the expected kind.
    EXPECT_EQ(open.nameFilters, (QStringList{"All files (*)", "JSON files (*.json)"}));
    const FilePanelRequest& save = panels.seen[1];
    EXPECT_EQ(save.title, "Save Quivane Dorvik Project");
    EXPECT_EQ(save.message,
              QString::fromUtf8("Choose where to save the project. Your footage isn't moved \u2014 it's referenced in place."));
    EXPECT_EQ(save.prompt, "Create");
    EXPECT_EQ(save.nameFieldLabel, "Save As:");
    EXPECT_EQ(save.directory, "/Volumes/Card/Day1");
    EXPECT_EQ(save.defaultName, "Day1");
    EXPECT_EQ(save.nameFilters, QStringList{"Quivane Dorvik projects (*.qvdorvik)"});
    EXPECT_EQ(save.defaultSuffix, "qvdorvik");
}

TEST_F(SelloFlow, ProposesTheTriageFilesFolderName) {
    const struct {
        const char* triage;
        const char* directory;
        const char* name;
    } cases[] = {
        {"/Volumes/Card/Day1/triage.qvsello.json", "/Volumes/Card/Day1", "Day1"},
        {"/triage.json", "/", "Selects"},  // the root folder has no name
        {"triage.json", "", "Selects"},
    };
    for (const auto& c : cases) {
        const FilePanelRequest r = sello_flow::selloProjectPanelRequest(c.triage);
        EXPECT_EQ(r.directory, c.directory) << c.triage;
        EXPECT_EQ(r.defaultName, c.name) << c.triage;
    }
}

TEST_F(SelloFlow, HandsBothFilesToTheStoreOrEndsSilently) {
    const struct {
        std::deque<std::optional<fs::path>> answers;
        std::vector<std::string> calls;
        std::size_t panelsShown;
    } cases[] = {
        {{std::nullopt}, {}, 1},                                    // open panel cancelled
        {{fs::path("/c/t.json"), std::nullopt}, {}, 2},             // save panel cancelled
        {{fs::path("/c/t.json"), fs::path("/p/Shoot")}, {"sello /c/t.json /p/Shoot.qvdorvik"}, 2},
        {{fs::path("/c/t.json"), fs::path("/p/Shoot.QVDORVIK")}, {"sello /c/t.json /p/Shoot.QVDORVIK"}, 2},
        {{fs::path("/c/t.json"), fs::path("/p/Shoot.json")}, {"sello /c/t.json /p/Shoot.json.qvdorvik"}, 2},
        // Any file goes on: the store's import refuses what is not a triage file.
        {{fs::path("/c/notes.txt"), fs::path("/p/A.qvdorvik")}, {"sello /c/notes.txt /p/A.qvdorvik"}, 2},
    };
    for (const auto& c : cases) {
        panels.seen.clear();
        store.calls.clear();
        EXPECT_EQ(run(c.answers), c.calls);
        EXPECT_EQ(panels.seen.size(), c.panelsShown);
        EXPECT_TRUE(panels.replaceAsked.empty());
    }
}

// The save panel confirms replacing the name it returns, never the name completed after it closed:
// that one is asked about here, and a "no" creates nothing and touches nothing.
TEST_F(SelloFlow, AsksBeforeReplacingAProjectTheSavePanelNeverShowed) {
    const fs::path triage = dir / "Day1" / "triage.qvsello.json";
    const fs::path existing = dir / "Day1" / "Day1.qvdorvik";
    test::writeFile(triage, "{}");
    test::writeFile(existing, "keep");

    panels.replaceAnswer = false;
    EXPECT_TRUE(run({triage, dir / "Day1" / "Day1"}).empty());
    EXPECT_EQ(panels.replaceAsked, std::vector<fs::path>{existing});
    EXPECT_EQ(test::readFile(existing), "keep");

    panels.replaceAnswer = true;
    EXPECT_EQ(run({triage, dir / "Day1" / "Day1"}),
              std::vector<std::string>{"sello " + triage.string() + " " + existing.string()});
    EXPECT_EQ(panels.replaceAsked.size(), 2u);

    // A name the panel itself returned was confirmed there; it is not asked about twice.
    store.calls.clear();
    EXPECT_EQ(run({triage, existing}), std::vector<std::string>{"sello " + triage.string() + " " + existing.string()});
    EXPECT_EQ(panels.replaceAsked.size(), 2u);

    // A dangling link in the way counts as a file: writing through it would land elsewhere.
    store.calls.clear();
    panels.replaceAnswer = false;
    fs::create_symlink(dir / "nowhere", dir / "Day1" / "Link.qvdorvik");
    EXPECT_TRUE(run({triage, dir / "Day1" / "Link"}).empty());
    EXPECT_EQ(panels.replaceAsked.back(), dir / "Day1" / "Link.qvdorvik");
}

TEST_F(SelloFlow, LegacyConversionAsksTheSameWay) {
    const fs::path existing = dir / "Shoot.qvdorvik";
    test::writeFile(existing, "keep");
    std::vector<std::string> calls;
    const ProjectOpenActions actions{[](const fs::path&) {},
                                     [&](const fs::path&, const fs::path& d) { calls.push_back(d.string()); }};
    panels.answers = {dir / "Shoot"};
    open_flow::importLegacyProjectWithPanel(dir / "Shoot.quivane", panels, actions);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(panels.replaceAsked, std::vector<fs::path>{existing});
}
