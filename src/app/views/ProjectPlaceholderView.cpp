#include "app/views/ProjectPlaceholderView.h"

#include "app/Styling.h"
#include "app/HomeTexts.h"
#include "app/views/KeyboardShortcutsOverlay.h"
#include "kit/views/Style.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace dorvik {

ProjectPlaceholderView::ProjectPlaceholderView(TextScaler* scaler, QWidget* parent) : QWidget(parent), scaler_(scaler) {
    setObjectName(QStringLiteral("projectView"));
    setFocusPolicy(Qt::StrongFocus);
    view_style::fillBackground(this, style::canvas());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->addStretch();
    auto* shortcuts = new QPushButton(QStringLiteral("Keyboard Shortcuts"), this);
    shortcuts->setObjectName(QStringLiteral("showShortcuts"));
    auto* guide = new QPushButton(QStringLiteral("User Guide"), this);
    guide->setObjectName(QStringLiteral("userGuide"));
    for (QPushButton* b : {shortcuts, guide}) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        scaler->apply(b, 13);
        view_style::styleBorderedButton(b);
        header->addWidget(b);
    }
    connect(shortcuts, &QPushButton::clicked, this, [this] { setShortcutsOverlayShown(true); });
    connect(guide, &QPushButton::clicked, this, &ProjectPlaceholderView::userGuideRequested);
    column->addLayout(header);
    column->addStretch();
    name_ = new QLabel(this);
    name_->setObjectName(QStringLiteral("projectName"));
    name_->setAlignment(Qt::AlignCenter);
    scaler->apply(name_, 28, QFont::DemiBold);
    column->addWidget(name_);
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("clipCount"));
    count_->setAlignment(Qt::AlignCenter);
    scaler->apply(count_, 15);
    view_style::setTextColor(count_, view_style::secondaryText());
    column->addWidget(count_);
    column->addStretch();
}

void ProjectPlaceholderView::setProject(const QString& name, qint64 clipCount) {
    name_->setText(name);
    count_->setText(home_text::videoCount(clipCount));
}

void ProjectPlaceholderView::setShortcutsOverlayShown(bool shown) {
    if (shown == (overlay_ != nullptr)) return;
    if (shown) {
        overlay_ = new KeyboardShortcutsOverlay(scaler_, this);
        connect(overlay_, &KeyboardShortcutsOverlay::dismissRequested, this, [this] { setShortcutsOverlayShown(false); });
        overlay_->show();
        setFocus();
    } else {
        overlay_->deleteLater();
        overlay_ = nullptr;
    }
}

void ProjectPlaceholderView::keyPressEvent(QKeyEvent* event) {
    // Keys typed into a text field belong to the field.
    QWidget* focus = QApplication::focusWidget();
    if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus))
        return QWidget::keyPressEvent(event);
    if (event->text() == QStringLiteral("?")) {
        setShortcutsOverlayShown(!shortcutsOverlayShown());
        return;
    }
    if (event->key() == Qt::Key_Escape && shortcutsOverlayShown()) {
        setShortcutsOverlayShown(false);
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace dorvik
