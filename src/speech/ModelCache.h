#pragma once
// The model cache: <data folder>/Quivane Dorvik/models. The model-hub client keeps its own cache below it in
// the layout models/<owner>/<name>/…, which the verified store reads as a seed; the verified folders lie
// beside it, in its parent.
#include <filesystem>
#include <string_view>

namespace dorvik {

class ModelCache {
public:
    explicit ModelCache(std::filesystem::path root) : root_(std::move(root)) {}

    // <XDG data folder>/Quivane Dorvik/models, or the same below the temporary folder when the system names
    // no data folder. Does not create it.
    static std::filesystem::path defaultRoot();

    // The user's documents folder, which held the older cache (documents/huggingface/models); empty when the
    // system names none.
    static std::filesystem::path documentsFolder();

    const std::filesystem::path& root() const { return root_; }

    // True as soon as one regular, non-hidden file lies anywhere below models/<repo> (at most 20,000 entries
    // are looked at). Every problem gives false.
    bool hasCachedModelFiles(std::string_view repo) const;

    // Moves <documents>/huggingface/models/<owner> to <root>/models/<owner> when the old folder exists and the
    // new one does not. Never throws; a failure is logged and the models are fetched anew.
    void migrateLegacyCache(const std::filesystem::path& documents, std::string_view owner) const;

    static constexpr std::size_t kMaxProbedEntries = 20000;

private:
    std::filesystem::path root_;
};

}  // namespace dorvik
