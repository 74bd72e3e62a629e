#pragma once
// The interceptors of one shared HTTP client, registered once and kept for the client's life.
#include "platform/net/HttpInterceptor.h"

#include <memory>
#include <mutex>
#include <vector>

namespace dorvik {

class HttpInterceptorRegistry {
public:
    void add(std::shared_ptr<HttpInterceptor> interceptor);
    // The first interceptor, in registration order, that claims the request; null when none does.
    std::shared_ptr<HttpInterceptor> handlerFor(const HttpRequest& request) const;

private:
    mutable std::mutex lock_;
    std::vector<std::shared_ptr<HttpInterceptor>> interceptors_;
};

}  // namespace dorvik
