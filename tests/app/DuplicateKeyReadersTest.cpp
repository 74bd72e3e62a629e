// Every reader of a JSON file from outside the application refuses an object that holds a key twice: the
// parser keeps only the last, so the reader would otherwise carry on with the first value silently gone.
#include "color/engine/ColorPresetStore.h"
#include "color/engine/LUTStore.h"
#include "import/ImportScanner.h"
#include "import/SelloSelectsImporter.h"
#include "model/JsonWriter.h"
#include "model/ProjectFile.h"
#include "model/TranscriptSidecar.h"
#include "platform/Settings.h"
#include "reframe/ReframePreferences.h"
#include "speech/HubFilenameGuard.h"
#include "speech/ModelManifestReader.h"
#include "store/ApprovedMediaRootsStore.h"
#include "store/ProjectRegistry.h"
#include "support/Await.h"
#include "support/Fixtures.h"
#include "support/Samples.h"

#include <gtest/gtest.h>

#include <functional>

namespace dorvik {
namespace {

namespace fs = std::filesystem;

// The text with the first key of its first object written once more in front of it, holding null. Read as the
// last of each, the text says what it said before.
std::pair<std::string, std::string> withFirstKeyRepeated(const std::string& text) {
    // The text need not begin with the object: in [{"id":"P1"}] the search skips the bracket, and
    // the key is repeated in the first element.
    const std::size_t open = text.find('{');
    const std::size_t quote = text.find('"', open);
    // The key is the raw text between two quotes, with no unescaping, so a sample's first key must
    // not contain an escaped quote. From {"clipName":"A001"} comes
    // {"clipName":null,"clipName":"A001"} and the key clipName.
    const std::string key = text.substr(quote + 1, text.find('"', quote + 1) - quote - 1);
    return {text.substr(0, open + 1) + "\"" + key + "\":null," + text.substr(open + 1), key};
}

// What a reader made of a text: refused (an error, or nothing read) and the error's text, if it has one.
struct Outcome {
    bool refused = false;
    // Empty both after a successful read and after a reader that returned nothing without
    // throwing.
    std::string error;
};

// Brings the two ways of refusing to one form: a reader that returns false and one that throws.
// Only exceptions derived from std::exception are caught, so anything else thrown ends the test.
template <class Read>
Outcome outcomeOf(Read read) {
    try {
        return {!read(), {}};
    } catch (const std::exception& e) {
        return {true, e.what()};
    }
}

// Each sample is read twice, first unchanged. That first read must succeed, or a refusal of the
// second would prove nothing about the repeated key. A new reader needs a row whose plain text
// yields at least one item.
TEST(DuplicateKeyReaders, EveryReaderOfOutsideJsonRefusesARepeatedKey) {
    test::TempDir dir;
    Settings settings(QString::fromStdString((dir / "prefs.conf").string()));
    const fs::path lutFolder = dir / "luts";
    fs::create_directories(lutFolder);
    // The selects sample names this clip, and its selects file is written to the same folder.
    test::writeFile(dir / "A001.mov", "");
    const fs::path registryFile = dir / "registry.json";
    {
        // The registry writes the sample for the recent projects row itself, so the text follows
        // its own format. The await lets the record finish before the file is read into the table
        // below.
        ProjectRegistry registry(registryFile);
        test::await(registry.record(test::smallProject(1), dir / "p.qvdorvik"));
    }
    ColorPreset colorPreset;
    colorPreset.id = "P1";
    colorPreset.name = "Warm";
    ReframePreset reframePreset;
    reframePreset.id = "R1";
    reframePreset.name = "Square";
    LUTReference lut;
    lut.id = "L1";
    lut.name = "Show";
    lut.storedRelativePath = "L1.cube";
    lut.originalFilename = "show.cube";
    // Both a and b are hexadecimal digits, so this string and the 64 letters of sha256 further
    // down have the form of hex digests.
    const std::string kRevision(40, 'a');

    // The read functions capture the folder, settings and paths above by reference, so the table
    // must not outlive this test body.
    struct Reader {
        const char* name;
        std::string text;                                   // read as it is, then with a key repeated
        std::function<bool(const std::string&)> read;  // false when it read nothing (a refusal without an error)
    };
    const Reader readers[] = {
        {"project", encodeProjectJson(test::smallProject(2)),
         [&](const std::string& text) {
             test::writeFile(dir / "open.qvdorvik", text);
             return !ProjectFile::load(dir / "open.qvdorvik").videos.empty();
         }},
        {"legacy project", encodeProjectJson(test::smallProject(2)),
         [&](const std::string& text) {
             test::writeFile(dir / "old.quivane", text);
             // Clears the target that the plain read left behind, so the second import cannot be
             // refused merely because the file exists. Removing a file that is not there is no
             // error.
             fs::remove(dir / "imported.qvdorvik");
             return !ProjectFile::importLegacyProject(dir / "old.quivane", dir / "imported.qvdorvik").empty();
         }},
        {"transcript sidecar",
         R"({"videoId":"C1","cues":[{"id":"A","text":"hi","startSeconds":0,"endSeconds":1,"wordTimings":[]}],)"
         R"("engine":"e","createdAt":"2025-03-14T09:26:53Z"})",
         [&](const std::string& text) { return !transcript_sidecar::decode(text, dir / "C1.json").cues.empty(); }},
        {"selects file", R"({"format":"quivane-sello-selects","version":1,"clips":[{"fileName":"A001.mov"}]})",
         [&](const std::string& text) {
             test::writeFile(dir / "selects.qvsello.json", text);
             return !SelloSelectsImporter::importSelects(dir / "selects.qvsello.json").videos.empty();
         }},
        {"colour presets", encodeJsonText(std::vector<ColorPreset>{colorPreset}),
         [&](const std::string& text) {
             settings.setValue(ColorPreset::settingsKey, QByteArray::fromStdString(text));
             // A new store for each call, here and in the rows below, so the second read cannot be
             // answered from what the first one loaded.
             return !ColorPresetStore(settings, dir.path()).loadUserPresets().empty();
         }},
        {"reframe presets", encodeJsonText(std::vector<ReframePreset>{reframePreset}),
         [&](const std::string& text) {
             settings.setValue(ReframePreferences::kPresetsKey, QByteArray::fromStdString(text));
             return !ReframePreferences(settings, dir.path()).loadPresets().empty();
         }},
        {"LUT manifest", encodeJsonText(std::vector<LUTReference>{lut}),
         [&](const std::string& text) {
             test::writeFile(lutFolder / "manifest.json", text);
             return !LUTStore(lutFolder).loadManifest().empty();
         }},
        {"recent projects", test::readFile(registryFile),
         [&](const std::string& text) {
             test::writeFile(registryFile, text);
             ProjectRegistry registry(registryFile);
             return !test::await(registry.recentSummaries()).empty();
         }},
        {"approved folders", R"({"/shoot/p.qvdorvik":["/media/card"]})",
         [&](const std::string& text) {
             test::writeFile(dir / "approved-media-roots.json", text);
             // The first key here is the project path itself, so that path is what gets repeated
             // and what an error would have to name.
             return !ApprovedMediaRootsStore(dir / "approved-media-roots.json").roots("/shoot/p.qvdorvik").empty();
         }},
        {"camera sidecar", R"({"clipName":"A001"})",
         [&](const std::string& text) { return ImportScanner::sidecarContentMatches(text, SidecarType::json, "A001"); }},
        {"model manifests",
         R"({"manifests":[{"kind":"tokenizer","key":"k","repo":"o/n","revision":")" + kRevision +
             R"(","remotePrefix":"","files":[{"path":"a.json","size":1,"sha256":")" + std::string(64, 'b') + R"("}]}]})",
         [&](const std::string& text) {
             // The lookup's pointer is only compared with null, within the same expression that
             // produced it, and is not kept.
             return ModelManifestReader::read(text).manifestForTokenizerRepo("k") != nullptr;
         }},
        {"hub listing", R"({"siblings":[{"rfilename":"model.bin"}]})",
         [&](const std::string& text) {
             // Gives no result to test, so an exception is the only way this row can count as
             // refused.
             HubFilenameGuard::validateListing(text);
             return true;
         }},
    };
    for (const auto& reader : readers) {
        const Outcome plain = outcomeOf([&] { return reader.read(reader.text); });
        // Stops the whole test, because the rest would be meaningless. The error is blank when the
        // reader just returned nothing.
        ASSERT_FALSE(plain.refused) << reader.name << ": " << plain.error;
        const auto [repeated, key] = withFirstKeyRepeated(reader.text);
        // Capturing a structured binding such as repeated in a lambda is standard only since
        // C++20.
        const Outcome outcome = outcomeOf([&] { return reader.read(repeated); });
        EXPECT_TRUE(outcome.refused) << reader.name;
        // The readers that log only keep the error's text private.
        if (!outcome.error.empty()) {
            // Ties the refusal to its cause: for the hub listing the error must contain: repeats
            // the key "siblings". A reader that failed for another reason would pass the check
            // above but not this one.
            EXPECT_NE(outcome.error.find("repeats the key \"" + key + "\""), std::string::npos)
                << reader.name << ": " << outcome.error;
        }
    }
}

}  // namespace
}  // namespace dorvik
