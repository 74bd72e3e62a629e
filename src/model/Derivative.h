#pragma once
// A file the system produced from a clip (a reframed video), remembered by the project with the settings
// the producer used.
#include "model/DerivativeKind.h"
#include "model/DescribedRecord.h"
#include "model/Iso8601Date.h"
#include "model/JSONValue.h"

#include <cstddef>
#include <string>

namespace dorvik {

struct Derivative {
    std::string id;
    std::string sourceVideoId;  // id of the clip it was made from
    DerivativeKind kind = DerivativeKind::reframe;
    std::string outputPath;
    JSONObject parameters;  // keys defined by the producer
    Date createdAt{};

    friend bool operator==(const Derivative&, const Derivative&) = default;
};

BOOST_DESCRIBE_STRUCT(Derivative, (), (id, sourceVideoId, kind, outputPath, parameters, createdAt))

}  // namespace dorvik
