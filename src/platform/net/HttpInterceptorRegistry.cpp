/*
 * Keeps interceptors in the order they were added and returns the first that accepts a request, or
 * null.
 */
#include "platform/net/HttpInterceptorRegistry.h"

namespace dorvik {

void HttpInterceptorRegistry::add(std::shared_ptr<HttpInterceptor> interceptor) {
    const std::lock_guard guard(lock_);
    interceptors_.push_back(std::move(interceptor));
}

std::shared_ptr<HttpInterceptor> HttpInterceptorRegistry::handlerFor(const HttpRequest& request) const {
    std::vector<std::shared_ptr<HttpInterceptor>> snapshot;
    {
        // Interceptors take their own locks: ask them outside this one.
        const std::lock_guard guard(lock_);
        // The copied shared pointers keep every interceptor alive while it is asked, whatever
        // happens to the list meanwhile.
        snapshot = interceptors_;
    }
    for (const auto& interceptor : snapshot)
        if (interceptor->canHandle(request)) return interceptor;
    return nullptr;
}

}  // namespace dorvik
