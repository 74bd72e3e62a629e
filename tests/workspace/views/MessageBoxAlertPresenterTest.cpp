/*
 * Runs the alert presenter against a real modal message box and checks both its answer and what it
 * showed. confirm() does not return until the box is closed, so a zero-delay timer is queued
 * beforehand; it fires in the box's own event loop, copies the box's contents and clicks one
 * button, and that click lets confirm() return.
 */
#include "workspace/views/MessageBoxAlertPresenter.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace dorvik {
namespace {

// Presses the button labelled `label` of the message box once it is shown; keeps what it showed.
struct Presser {
    QString label;
    QString text{}, informative{};
    QStringList buttons{};
    bool defaultIsFirst = false;

    // Call this before confirm(), which blocks the caller. The timer's lambda keeps `this`, so the
    // Presser has to live until it has fired.
    void arm() {
        QTimer::singleShot(0, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            text = box->text();
            informative = box->informativeText();
            for (QAbstractButton* b : box->buttons()) buttons << b->text();
            // A box with no default button gives false here instead of a null dereference.
            defaultIsFirst = box->defaultButton() && box->defaultButton()->text() == "Delete";
            if (const char* dir = std::getenv("DORVIK_SHOTS")) box->grab().save(QDir(dir).filePath("removal-alert.png"));
            for (QAbstractButton* b : box->buttons()) {
                if (b->text() == label) b->click();
            }
        });
    }
};

TEST(MessageBoxAlertPresenter, ConfirmsOnlyWithTheFirstButton) {
    const ConfirmationAlert alert{"Delete subclip?",
                                  "Removes \"Pan\" from the project. The source clip is unaffected. Ctrl+Z to undo.",
                                  {"Delete", "Cancel"}};
    MessageBoxAlertPresenter presenter(nullptr);
    for (auto [label, confirmed] : {std::pair{"Delete", true}, {"Cancel", false}}) {
        Presser presser{label};
        presser.arm();
        EXPECT_EQ(presenter.confirm(alert), confirmed) << label;
        EXPECT_EQ(presser.text, alert.messageText);
        EXPECT_EQ(presser.informative, alert.informativeText);
        EXPECT_TRUE(presser.buttons.contains("Delete") && presser.buttons.contains("Cancel"));
        EXPECT_TRUE(presser.defaultIsFirst);
    }
}

}  // namespace
}  // namespace dorvik
