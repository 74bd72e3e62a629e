#pragma once
// The application-wide key-down monitor of the workspace window: an event filter on the application that
// hands each key press, once and before any widget sees it, to the workspace's key handler, and drops the
// event when the handler swallows it. Auto-repeats are passed on too.
#include "workspace/KeyMonitorHost.h"
#include "workspace/KeyStroke.h"

#include <QObject>

#include <functional>

namespace dorvik {

class WorkspaceKeyMonitor : public QObject, public KeyMonitorHost {
    Q_OBJECT
public:
    using Handler = std::function<bool(const KeyStroke&)>;

    explicit WorkspaceKeyMonitor(QObject* parent = nullptr);
    ~WorkspaceKeyMonitor() override;

    // Returns true to swallow the key. Set once the handler exists (it needs the window, which needs this).
    void setHandler(Handler handler) { handler_ = std::move(handler); }

    std::optional<Token> addKeyDownMonitor() override;
    void removeMonitor(Token token) override;
    bool isInstalled() const { return token_.has_value(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Handler handler_;
    std::optional<Token> token_;
    Token nextToken_ = 1;
};

}  // namespace dorvik
