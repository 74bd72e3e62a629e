#pragma once
// The readers log every refusal; a fuzzer refuses millions of inputs, so their lines are dropped.
#include <QtGlobal>

namespace dorvik::fuzz {

inline void silenceLog() {
    static const bool once = [] {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        return true;
    }();
    (void)once;
}

}  // namespace dorvik::fuzz
