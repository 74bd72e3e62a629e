#pragma once
// The selects file the triage application exports: its verdicts per clip, decoded strictly (a missing
// required key, a null one or a value of another JSON type fails the whole document).
#include "model/DescribedRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dorvik {

struct SelloSelectsClip {
    std::optional<std::string> relativePath;
    std::string fileName;
    std::optional<int64_t> rating;
    std::optional<std::string> decision;
    std::optional<bool> favorite;
    std::optional<std::string> notes;
};

BOOST_DESCRIBE_STRUCT(SelloSelectsClip, (), (relativePath, fileName, rating, decision, favorite, notes))

struct SelloSelectsManifest {
    std::string format;
    int64_t version = 0;
    std::optional<std::string> generatedBy;
    std::optional<std::string> generatedAt;
    std::vector<SelloSelectsClip> clips;

    static constexpr const char* kFormat = "quivane-sello-selects";
};

BOOST_DESCRIBE_STRUCT(SelloSelectsManifest, (), (format, version, generatedBy, generatedAt, clips))

}  // namespace dorvik
