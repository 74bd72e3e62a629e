#pragma once
// A stand-in answer for some requests of the shared HTTP client: the client asks each registered
// interceptor in turn, and the first that claims a request answers it, so that request never reaches the
// network. Called on the thread that sends the request; implementations guard their own state.
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"

namespace dorvik {

class HttpInterceptor {
public:
    virtual ~HttpInterceptor() = default;
    virtual bool canHandle(const HttpRequest& request) const = 0;
    // The answer, or an HttpError for a failed request.
    virtual HttpResponse respond(const HttpRequest& request) = 0;
};

}  // namespace dorvik
