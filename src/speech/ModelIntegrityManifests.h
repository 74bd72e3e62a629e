#pragma once
// The manifests this build pins: one per speech-recognition variant (by its logical variant name), one per
// tokenizer repository and one for the speaker model. Lookups are exact text comparisons; anything else has
// no manifest. The compiled-in table is read once from the data that scripts/generate-model-manifests.py
// writes; tests build tables of their own.
#include "speech/ModelIntegrityManifest.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace dorvik {

class ModelIntegrityManifests {
public:
    enum class Kind { speechModel, tokenizer, speakerModel };

    void add(Kind kind, std::string key, ModelIntegrityManifest manifest);

    const ModelIntegrityManifest* manifest(Kind kind, std::string_view key) const;
    const ModelIntegrityManifest* manifestForVariant(std::string_view variant) const {
        return manifest(Kind::speechModel, variant);
    }
    const ModelIntegrityManifest* manifestForTokenizerRepo(std::string_view repo) const {
        return manifest(Kind::tokenizer, repo);
    }
    const ModelIntegrityManifest* speakerModelManifest() const { return manifest(Kind::speakerModel, kSpeakerModelKey); }

    std::size_t size() const { return table_.size(); }

    // The key the speaker model's manifest is filed under.
    static constexpr std::string_view kSpeakerModelKey = "speaker";

    // The table compiled into this build, read on first use and kept for the process.
    static const ModelIntegrityManifests& compiledIn();

private:
    std::map<std::pair<Kind, std::string>, ModelIntegrityManifest, std::less<>> table_;
};

// The manifest data of this build, as written by scripts/generate-model-manifests.py.
std::string_view compiledInManifestText();

}  // namespace dorvik
