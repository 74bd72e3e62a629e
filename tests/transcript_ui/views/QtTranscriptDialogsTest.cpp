#include "transcript_ui/views/QtTranscriptDialogs.h"

#include "platform/base/FileError.h"
#include "support/FuseDrive.h"
#include "support/TempFiles.h"
#include "transcript_ui/TranscriptExport.h"
#include "transcript_ui/TranscriptFixtures.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>

namespace dorvik {
namespace {

namespace fs = std::filesystem;
using namespace transcript_fixtures;
using Listing = std::map<std::string, std::string>;

const std::string kGone = "is no longer reachable";
const std::string kKept = "was kept. Export again to replace it";

// The real save panel, driven as a user does while it is open.
struct Panel {
    QFileDialog* dialog = nullptr;

    QFileSystemModel* model() const { return dialog->findChild<QFileSystemModel*>(); }
    QLineEdit* nameField() const { return dialog->findChild<QLineEdit*>("fileNameEdit"); }

    // Every folder the panel's model listed since it opened.
    std::shared_ptr<std::set<QString>> loaded = std::make_shared<std::set<QString>>();

    // Waits until the panel has listed `folder`, as its name field's completion does while the path is typed.
    bool listed(const fs::path& folder) const {
        return QTest::qWaitFor([&] { return loaded->count(QString::fromStdString(folder.string())) > 0; }, 5000);
    }
    void type(const QString& text) const {
        nameField()->clear();
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
        nameField()->setFocus();
        QTest::keyClicks(nameField(), text);
    }
    // Enters the folder shown in the panel's list (whichever view it shows) by double-clicking it.
    bool doubleClick(const fs::path& folder) const {
        QAbstractItemView* view = nullptr;
        for (auto* v : dialog->findChildren<QAbstractItemView*>())
            if (v->isVisible() && (v->objectName() == "listView" || v->objectName() == "treeView")) view = v;
        if (!view) return false;
        const auto shown = [&] { return view->visualRect(model()->index(QString::fromStdString(folder.string()))); };
        if (!QTest::qWaitFor([&] { return shown().isValid(); }, 5000)) return false;
        // As a double-click arrives: a press first, then the double-click on the same item.
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, shown().center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, shown().center());
        return QTest::qWaitFor([&] { return dialog->directory().absolutePath().toStdString() == folder.string(); },
                               5000);
    }
    // Enter in the name field; `answer` clicks the panel's question about replacing a file, if it asks one, after
    // `whileAsked` ran.
    void pressEnter(QMessageBox::StandardButton answer, const std::function<void()>& whileAsked) const {
        QTimer::singleShot(0, [answer, whileAsked] {
            auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!question) return;
            if (whileAsked) whileAsked();
            question->button(answer)->click();
        });
        QTest::keyClick(nameField(), Qt::Key_Return);
    }
};

// Opens the transcript's save panel, runs `use` while it is open, and returns what it left.
std::optional<transcript_export::Destination> choose(const std::function<void(const Panel&)>& use) {
    QtTranscriptDialogs dialogs(nullptr);
    QTimer::singleShot(0, [&] {
        Panel panel{qobject_cast<QFileDialog*>(QApplication::activeModalWidget())};
        ASSERT_NE(panel.dialog, nullptr);
        ASSERT_NE(panel.model(), nullptr);
        ASSERT_NE(panel.nameField(), nullptr);
        QObject::connect(panel.model(), &QFileSystemModel::directoryLoaded,
                         [loaded = panel.loaded](const QString& folder) { loaded->insert(folder); });
        use(panel);
        if (panel.dialog->isVisible()) panel.dialog->reject();
    });
    return dialogs.chooseExportLocation("Export Transcript", "clip transcript", {"Text (*.txt)"});
}

// The sentence the export shows; empty when the transcript was written.
std::string exported(const transcript_export::Destination& to) {
    try {
        transcript_export::write(to, transcript({untimed("a", "hello world", 0, 1)}));
    } catch (const FileError& e) {
        return e.what();
    }
    return {};
}

void swapForLink(const fs::path& dir) {
    fs::rename(dir / "chosen", dir / "moved aside");
    fs::create_directory_symlink(dir / "theirs", dir / "chosen");
}

// A folder reached by typing its path in the panel's name field is the one the panel showed as it was typed: swapped
// for a link (to a folder holding a file of that name, which the panel then asks to replace) while the panel is open,
// it receives nothing, nor does the link's target. Reached by typing its path and Enter, or by double-click, the same.
// Untouched, it is written; a link already there as its path is typed is what the user picked.
TEST(QtTranscriptDialogs, AFolderReachedByTypingOrDoubleClickIsTheOneWrittenOrNone) {
    enum class Route { typedWhole, typedFolderThenName, doubleClicked };
    enum class Swap { none, beforeTyping, beforeEnter };  // chosen/ swapped for a link to theirs/
    enum class Outcome { writtenInChosen, writtenInTheirs, refused };
    struct Case {
        const char* name;
        Route route;
        Swap swap;
        bool theirsHolds;  // theirs/x.txt exists, so the panel asks about replacing it once the link is in
        Outcome outcome;
    };
    const std::vector<Case> cases = {
        {"typed", Route::typedWhole, Swap::none, false, Outcome::writtenInChosen},
        {"typed, swapped", Route::typedWhole, Swap::beforeEnter, false, Outcome::refused},
        {"typed, swapped, replace answered Yes", Route::typedWhole, Swap::beforeEnter, true, Outcome::refused},
        {"typed after the swap", Route::typedWhole, Swap::beforeTyping, false, Outcome::writtenInTheirs},
        {"folder typed, then the name", Route::typedFolderThenName, Swap::none, false, Outcome::writtenInChosen},
        {"folder typed, then the name, swapped", Route::typedFolderThenName, Swap::beforeEnter, false,
         Outcome::refused},
        {"folder typed, then the name, swapped, replace answered Yes", Route::typedFolderThenName, Swap::beforeEnter,
         true, Outcome::refused},
        {"double-clicked", Route::doubleClicked, Swap::none, false, Outcome::writtenInChosen},
        {"double-clicked, swapped", Route::doubleClicked, Swap::beforeEnter, false, Outcome::refused},
        {"double-clicked, swapped, replace answered Yes", Route::doubleClicked, Swap::beforeEnter, true,
         Outcome::refused},
    };
    for (const Case& c : cases) {
        test::TempDir tmp;
        const fs::path dir = tmp.path();
        fs::create_directories(dir / "chosen");
        fs::create_directories(dir / "theirs");
        if (c.theirsHolds) test::writeFile(dir / "theirs" / "x.txt", "their own x.txt");
        const Listing theirs = test::listing(dir / "theirs");
        const QString chosen = QString::fromStdString((dir / "chosen").string());

        const auto to = choose([&](const Panel& panel) {
            if (c.swap == Swap::beforeTyping) swapForLink(dir);
            switch (c.route) {
                case Route::typedWhole:
                    panel.type(chosen + "/x.txt");
                    ASSERT_TRUE(panel.listed(dir / "chosen")) << c.name;
                    break;
                case Route::typedFolderThenName:
                    panel.type(chosen);
                    panel.pressEnter(QMessageBox::Yes, {});
                    ASSERT_EQ(panel.dialog->directory().absolutePath(), chosen) << c.name;
                    panel.type("x.txt");
                    break;
                case Route::doubleClicked:
                    panel.dialog->setDirectory(QString::fromStdString(dir.string()));
                    ASSERT_TRUE(panel.doubleClick(dir / "chosen")) << c.name;
                    panel.type("x.txt");
                    break;
            }
            if (c.swap == Swap::beforeEnter) swapForLink(dir);
            panel.pressEnter(QMessageBox::Yes, {});
        });
        ASSERT_TRUE(to) << c.name;
        EXPECT_EQ(to->file, dir / "chosen" / "x.txt") << c.name;
        const std::string failure = exported(*to);
        switch (c.outcome) {
            case Outcome::writtenInChosen:
                EXPECT_EQ(failure, "") << c.name;
                EXPECT_EQ(test::listing(dir / "chosen"), (Listing{{"x.txt", "hello world"}})) << c.name;
                EXPECT_EQ(test::listing(dir / "theirs"), theirs) << c.name;
                break;
            case Outcome::writtenInTheirs:
                EXPECT_EQ(failure, "") << c.name;
                EXPECT_EQ(test::listing(dir / "theirs"), (Listing{{"x.txt", "hello world"}})) << c.name;
                EXPECT_EQ(test::listing(dir / "moved aside"), Listing{}) << c.name;
                break;
            case Outcome::refused:
                EXPECT_NE(failure.find(kGone), std::string::npos) << c.name << ": " << failure;
                EXPECT_EQ(test::listing(dir / "theirs"), theirs) << c.name;
                EXPECT_EQ(test::listing(dir / "moved aside"), Listing{}) << c.name;
                break;
        }
    }
}

// The file the panel asked about is the one the answer is for: replaced by another while the question is open, the
// other is kept. One left as it was is replaced.
TEST(QtTranscriptDialogs, TheAnswerToReplaceIsForTheFileAsAsked) {
    for (const bool replacedWhileAsked : {false, true}) {
        test::TempDir tmp;
        const fs::path dir = tmp.path();
        test::writeFile(dir / "chosen" / "x.txt", "old");
        const auto to = choose([&](const Panel& panel) {
            panel.type(QString::fromStdString((dir / "chosen").string()) + "/x.txt");
            panel.pressEnter(QMessageBox::Yes, [&] {
                if (!replacedWhileAsked) return;
                test::writeFile(dir / "other", "replaced meanwhile");
                fs::rename(dir / "other", dir / "chosen" / "x.txt");
            });
        });
        ASSERT_TRUE(to) << replacedWhileAsked;
        const std::string failure = exported(*to);
        if (replacedWhileAsked) {
            EXPECT_NE(failure.find(kKept), std::string::npos) << failure;
            EXPECT_EQ(test::readFile(dir / "chosen" / "x.txt"), "replaced meanwhile");
        } else {
            EXPECT_EQ(failure, "");
            EXPECT_EQ(test::readFile(dir / "chosen" / "x.txt"), "hello world");
        }
    }
}

// A drive whose path was typed in the panel (whole, or the folder's path and Enter, then the name), pulled out (lazily
// unmounted) while the panel is open: the transcript is not written into the bare mount point left behind, and the
// export says the folder is no longer reachable.
TEST(QtTranscriptDialogs, ADriveTypedInThePanelAndPulledOutReceivesNothingElsewhere) {
    for (const bool folderFirst : {false, true}) {
        DORVIK_FUSE_DRIVE_OR_SKIP(drive, test::FuseDrive::Format::exFAT);
        const QString mountPoint = QString::fromStdString(drive->path().string());
        const auto to = choose([&](const Panel& panel) {
            if (folderFirst) {
                panel.type(mountPoint);
                panel.pressEnter(QMessageBox::Yes, {});
                ASSERT_EQ(panel.dialog->directory().absolutePath(), mountPoint);
                panel.type("x.txt");
            } else {
                panel.type(mountPoint + "/x.txt");
                ASSERT_TRUE(panel.listed(drive->path()));
            }
            ASSERT_TRUE(drive->pullOut());
            panel.pressEnter(QMessageBox::Yes, {});
        });
        ASSERT_TRUE(to) << folderFirst;
        const std::string failure = exported(*to);
        EXPECT_NE(failure.find(kGone), std::string::npos) << folderFirst << ": " << failure;
        EXPECT_EQ(test::listing(drive->path()), Listing{}) << folderFirst << ": nothing in the bare mount point";
    }
}

}  // namespace
}  // namespace dorvik
