#pragma once
// What every long run of the application shares, whatever it makes: one run at a time, a fresh cancel
// token per run (the first request graceful, a second hard) and the running flag screens observe. Engines
// derive from it and add their own `run`; it lives on the GUI thread.
#include "platform/base/CancelToken.h"

#include <QObject>

#include <memory>

namespace dorvik {

class JobRun : public QObject {
    Q_OBJECT
public:
    explicit JobRun(QObject* parent = nullptr) : QObject(parent) {}

    // The two-step request of a Cancel button on the current run's token. Nothing without a run.
    virtual void cancel();

    bool isRunning() const { return running_; }
    // The current run's token; empty before the first run and after a finished one.
    std::shared_ptr<CancelToken> cancelToken() const { return token_; }
    // The current token's stage; none without a run.
    CancelStage cancelStage() const { return token_ ? token_->stage() : CancelStage::none; }

signals:
    void isRunningChanged(bool running);

protected:
    // A run starts: a fresh token, and the flag up.
    std::shared_ptr<CancelToken> beginRun();
    // A run ends: the token dropped (`keepToken`: kept, for a run that ends before its rows) and the flag down.
    void endRun(bool keepToken = false);

private:
    void setRunning(bool running);

    std::shared_ptr<CancelToken> token_;
    bool running_ = false;
};

}  // namespace dorvik
