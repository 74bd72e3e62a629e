#pragma once
// One slot for an error, written by a media callback thread and read by the code waiting for it.
#include <exception>
#include <mutex>

namespace dorvik {

class ErrorBox {
public:
    ErrorBox() = default;
    ErrorBox(const ErrorBox&) = delete;
    ErrorBox& operator=(const ErrorBox&) = delete;

    // The last error set wins.
    void set(std::exception_ptr error) {
        std::lock_guard guard(lock_);
        stored_ = std::move(error);
    }
    template <class E>
    void set(const E& error) {
        set(std::make_exception_ptr(error));
    }
    // Empty when nothing was set.
    std::exception_ptr value() const {
        std::lock_guard guard(lock_);
        return stored_;
    }

private:
    mutable std::mutex lock_;
    std::exception_ptr stored_;
};

}  // namespace dorvik
