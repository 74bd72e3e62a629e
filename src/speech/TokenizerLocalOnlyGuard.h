#pragma once
// The tripwire around a speech-engine load: while the load runs, every request of the shared client to the
// model hub that concerns the tokenizer repository is failed and recorded, and a load during which the
// tripwire fired is refused even when it succeeded. The repository is disarmed on every exit.
#include "platform/net/HttpInterceptorRegistry.h"
#include "speech/TokenizerRemoteFallbackTripwire.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

namespace dorvik {

class TokenizerLocalOnlyGuard {
public:
    // A request for the tokenizer repository reached the hub client during a guarded load.
    class RemoteFallbackDetected : public std::runtime_error {
    public:
        explicit RemoteFallbackDetected(std::string repo);
        const std::string& repo() const { return repo_; }
        bool operator==(const RemoteFallbackDetected& other) const { return repo_ == other.repo_; }

    private:
        std::string repo_;
    };

    // The tripwire is registered with `interceptors` (the shared client's) at the first guarded load.
    explicit TokenizerLocalOnlyGuard(HttpInterceptorRegistry* interceptors) : interceptors_(interceptors) {}

    // Runs `load` (which creates the engine from its configuration) with `repo` armed. Returns the engine, or
    // throws RemoteFallbackDetected when the tripwire fired, else what the load threw.
    template <class Engine>
    QCoro::Task<Engine> guardedLoad(std::string repo, QString endpoint, std::function<QCoro::Task<Engine>()> load) {
        registerOnce();
        const Armed armed(*tripwire_, tripwire_->arm(repo, endpoint));
        std::optional<Engine> engine;
        std::exception_ptr error;
        try {
            engine.emplace(co_await load());
        } catch (...) {
            error = std::current_exception();
        }
        if (tripwire_->isTripped(repo)) refuse(repo);
        if (error) std::rethrow_exception(error);
        co_return std::move(*engine);
    }

    TokenizerRemoteFallbackTripwire& tripwire() { return *tripwire_; }

private:
    // Disarms on every way out of a load, after its trip check.
    class Armed {
    public:
        Armed(TokenizerRemoteFallbackTripwire& tripwire, std::string token) : tripwire_(tripwire), token_(std::move(token)) {}
        ~Armed() { tripwire_.disarm(token_); }
        Armed(const Armed&) = delete;
        Armed& operator=(const Armed&) = delete;

    private:
        TokenizerRemoteFallbackTripwire& tripwire_;
        std::string token_;
    };

    void registerOnce();
    // Logs the fault and throws RemoteFallbackDetected.
    [[noreturn]] static void refuse(const std::string& repo);

    HttpInterceptorRegistry* interceptors_;
    std::shared_ptr<TokenizerRemoteFallbackTripwire> tripwire_ = std::make_shared<TokenizerRemoteFallbackTripwire>();
    std::once_flag registered_;
};

}  // namespace dorvik
