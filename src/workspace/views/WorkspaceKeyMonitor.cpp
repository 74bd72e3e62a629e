#include "workspace/views/WorkspaceKeyMonitor.h"

#include "workspace/views/QtKeyStrokes.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace dorvik {

WorkspaceKeyMonitor::WorkspaceKeyMonitor(QObject* parent) : QObject(parent) {}

WorkspaceKeyMonitor::~WorkspaceKeyMonitor() {
    if (token_ && QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
}

std::optional<KeyMonitorHost::Token> WorkspaceKeyMonitor::addKeyDownMonitor() {
    // One filter at a time; the window asks again only after it removed the last one.
    if (token_ || !QCoreApplication::instance()) return std::nullopt;
    QCoreApplication::instance()->installEventFilter(this);
    token_ = nextToken_++;
    return token_;
}

void WorkspaceKeyMonitor::removeMonitor(Token token) {
    if (token_ != token) return;
    QCoreApplication::instance()->removeEventFilter(this);
    token_.reset();
}

bool WorkspaceKeyMonitor::eventFilter(QObject* watched, QEvent* event) {
    // A key press reaches its window first and then each widget it propagates through; the window's turn
    // is the one look before any widget.
    if (event->type() != QEvent::KeyPress || !watched->isWindowType() || !handler_) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Pressing a modifier on its own is no key-down of the workspace.
    switch (key->key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Meta:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_CapsLock:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_Hyper_L:
        case Qt::Key_Hyper_R: return false;
        default: return handler_(qt_keys::fromEvent(*key));
    }
}

}  // namespace dorvik
