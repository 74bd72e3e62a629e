/*
 * Checks how manifest JSON becomes a lookup table, which documents are refused, and whether the
 * table built into the program covers the models the application uses. Two helpers put together
 * JSON text from single fields, so a test can spoil one field and leave the others valid. The
 * reader turns such text into a table, and the tests then query it by kind and key. The tests of
 * the built-in data query the finished table instead and compare it with the names that the tiers
 * and the speaker service supply.
 */
#include "speech/ModelManifestReader.h"

#include "model/JsonError.h"
#include "speech/ModelTierFiles.h"
#include "speech/SpeakerDiarizationService.h"

#include <gtest/gtest.h>

namespace dorvik {
namespace {

// The reader wants lower-case hex of exactly these lengths, 40 for a revision and 64 for a digest;
// the refusal cases below vary both length and letter case.
const std::string kRevision(40, 'a');
const std::string kDigest(64, 'b');

// Joins the JSON text without escaping, so arguments must not hold quotes or backslashes. The size
// goes in without quotes, which lets a case pass -1 or 1.5 as a JSON number.
std::string item(const std::string& kind, const std::string& repo, const std::string& revision, const std::string& prefix,
                 const std::string& path, const std::string& size, const std::string& digest, const std::string& key = "k") {
    return R"({"kind":")" + kind + R"(","key":")" + key + R"(","repo":")" + repo + R"(","revision":")" + revision +
           R"(","remotePrefix":")" + prefix + R"(","files":[{"path":")" + path + R"(","size":)" + size + R"(,"sha256":")" +
           digest + R"("}]})";
}

std::string document(const std::string& kind, const std::string& repo, const std::string& revision,
                     const std::string& prefix, const std::string& path, const std::string& size, const std::string& digest) {
    // The item keeps its default key k, which the lookups in the first test use.
    return R"({"manifests":[)" + item(kind, repo, revision, prefix, path, size, digest) + "]}";
}

TEST(ModelManifestReader, ReadsAManifestAndFilesItUnderItsKindAndKey) {
    const auto table = ModelManifestReader::read(document("tokenizer", "o/n", kRevision, "dir/", "a/b.json", "12", kDigest));
    ASSERT_NE(table.manifestForTokenizerRepo("k"), nullptr);
    // A key belongs to its kind: the same text asked for as a variant finds nothing.
    EXPECT_EQ(table.manifestForVariant("k"), nullptr);
    const auto& manifest = *table.manifestForTokenizerRepo("k");
    EXPECT_EQ(manifest.repo, "o/n");
    EXPECT_EQ(manifest.remotePrefix, "dir/");
    EXPECT_EQ(manifest.files, (std::vector<ModelIntegrityManifest::FileEntry>{{"a/b.json", 12, kDigest}}));
}

TEST(ModelManifestReader, RefusesWhatCouldNotBeAPinnedManifest) {
    // The document() entries each depart in one field from a form the reader accepts: kind,
    // repository, revision, prefix, path, size or digest. A prefix, for one, has to end in a
    // slash, so dir is refused while dir/ is read above. The last entries break the structure
    // itself.
    const std::vector<std::string> bad = {
        document("model", "o/n", kRevision, "", "a", "1", kDigest),
        document("tokenizer", "o", kRevision, "", "a", "1", kDigest),
        document("tokenizer", "o/n/x", kRevision, "", "a", "1", kDigest),
        document("tokenizer", "o/n", std::string(39, 'a'), "", "a", "1", kDigest),
        document("tokenizer", "o/n", std::string(40, 'A'), "", "a", "1", kDigest),
        document("tokenizer", "o/n", kRevision, "dir", "a", "1", kDigest),
        document("tokenizer", "o/n", kRevision, "../", "a", "1", kDigest),
        document("tokenizer", "o/n", kRevision, "", "../a", "1", kDigest),
        document("tokenizer", "o/n", kRevision, "", "/a", "1", kDigest),
        document("tokenizer", "o/n", kRevision, "", "a", "-1", kDigest),
        document("tokenizer", "o/n", kRevision, "", "a", "1.5", kDigest),
        document("tokenizer", "o/n", kRevision, "", "a", "1", std::string(64, 'B')),
        document("tokenizer", "o/n", kRevision, "", "a", "1", std::string(63, 'b')),
        R"({"manifests":[{"kind":"tokenizer","key":"k","repo":"o/n","revision":")" + kRevision +
            R"(","remotePrefix":"","files":[]}]})",
        R"({"manifests":[[[[[[[[[]]]]]]]]]})",
        R"({"other":[]})",
        "not json",
    };
    for (const auto& text : bad) {
        SCOPED_TRACE(text);
        // The type of exception is left open, since the list mixes text that is no JSON with JSON
        // that is no valid manifest.
        EXPECT_ANY_THROW(ModelManifestReader::read(text));
    }
    const std::string one = item("tokenizer", "o/n", kRevision, "", "a", "1", kDigest);
    // Two items with the same kind and key would compete for one lookup, so the repeated item is
    // refused though one alone is well formed.
    EXPECT_THROW(ModelManifestReader::read(R"({"manifests":[)" + one + "," + one + "]}"), ModelManifestReader::ReadError);
}

TEST(ModelManifestReader, TheCompiledInDataPinsEveryTiersModel) {
    const auto& table = ModelIntegrityManifests::compiledIn();
    for (const auto tier : {TranscriptionModelTier::fast, TranscriptionModelTier::balanced, TranscriptionModelTier::accurate,
                            TranscriptionModelTier::highestAccuracy}) {
        // The tier leads to a variant name and that name to the manifest, so a renamed variant
        // without matching data shows up here as a null pointer.
        const ModelIntegrityManifest* manifest = table.manifestForVariant(modelVariant(tier));
        ASSERT_NE(manifest, nullptr) << modelVariant(tier);
        EXPECT_TRUE(ModelManifestReader::isRevision(manifest->revision));
        // Has to stop the test on a mismatch, because the next line reads files[0].
        ASSERT_EQ(manifest->files.size(), 1u);  // one ggml file per variant folder
        EXPECT_GT(manifest->files[0].sizeBytes, 0);
        // and the tier's tokenizer folder, with the three files the engine's tokenizer is made of
        const ModelIntegrityManifest* tokenizer = table.manifestForTokenizerRepo(tokenizerRepo(tier));
        ASSERT_NE(tokenizer, nullptr) << tokenizerRepo(tier);
        EXPECT_EQ(tokenizer->files.size(), 3u);
    }
}

// The speaker model is pinned at the repository and revision the service fetches, with both files it opens.
TEST(ModelManifestReader, TheCompiledInDataPinsTheSpeakerModel) {
    const ModelIntegrityManifest* manifest = ModelIntegrityManifests::compiledIn().speakerModelManifest();
    ASSERT_NE(manifest, nullptr);
    EXPECT_EQ(manifest->repo, SpeakerDiarizationService::kModelRepository);
    EXPECT_EQ(manifest->revision, SpeakerDiarizationService::kModelRevision);
    std::vector<std::string> files;
    for (const auto& file : manifest->files) files.push_back(file.relativePath);
    // The comparison includes the order: the embedding file comes before the segmentation file.
    EXPECT_EQ(files, (std::vector<std::string>{std::string(SpeakerDiarizationService::kEmbeddingFile),
                                               std::string(SpeakerDiarizationService::kSegmentationFile)}));
}

TEST(ModelManifestReader, LookupsAreExactText) {
    const auto table = ModelManifestReader::read(
        R"({"manifests":[)" + item("speechModel", "o/n", kRevision, "", "a", "1", kDigest, "openai_whisper-tiny.en") + "]}");
    EXPECT_NE(table.manifestForVariant("openai_whisper-tiny.en"), nullptr);
    // A tier name, another letter case, a trailing space and no text at all: the key is neither
    // trimmed nor folded.
    for (const char* other : {"fast", "OpenAI_whisper-tiny.en", "openai_whisper-tiny.en ", ""})
        EXPECT_EQ(table.manifestForVariant(other), nullptr) << other;
}

}  // namespace
}  // namespace dorvik
