/*
 * Drives the transcript screen's model without a window, through a real store, review state and
 * player engine. Dialogs are faked, and two callbacks record which clips are loaded and which
 * times are sought. Most tests build a rig, save a sidecar if a transcript is wanted, call
 * appear() and then act on the model or on the review selection. They cover focus, the clip
 * picker, search, the speaker filter, export, keys and subclips. Export writes real files into a
 * temporary folder, so its results are read back from disk.
 */
#include "transcript_ui/TranscriptScreenModel.h"

#include "model/TranscriptSidecar.h"
#include "review/PlayerEngine.h"
#include "review/ReviewState.h"
#include "speech/TranscriptSidecarStore.h"
#include "store/StoreFakes.h"
#include "support/Await.h"
#include "support/TempFiles.h"
#include "transcript_ui/TranscriptDialogs.h"
#include "transcript_ui/TranscriptFixtures.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace dorvik {
namespace {

namespace fs = std::filesystem;
using namespace transcript_fixtures;
using Model = TranscriptScreenModel;

// Answers at once from preset values and keeps what it was asked, so a test can check both the
// wording and whether a question came at all.
struct FakeDialogs : TranscriptDialogs {
    struct Confirmation {
        QString message, informative;
        QStringList buttons;
    };
    std::vector<Confirmation> confirmations;
    // Confirmations are accepted unless a test says otherwise, so a question asked by the model is
    // followed by its action.
    bool answer = true;
    std::vector<std::pair<QString, QString>> failures;
    std::optional<fs::path> location;
    // Runs once the panel has returned the location, before anything is written: where a test changes the folder.
    std::function<void()> afterChoosing;
    std::vector<QString> proposedNames;

    bool confirm(const QString& message, const QString& informative, const QStringList& buttons) override {
        confirmations.push_back({message, informative, buttons});
        return answer;
    }
    void showFailure(const QString& message, const QString& informative) override { failures.emplace_back(message, informative); }
    std::optional<transcript_export::Destination> chooseExportLocation(const QString&, const QString& proposed,
                                                                       const QStringList&) override {
        // Noted before the location is looked at, so a cancelled panel still shows which name was
        // proposed.
        proposedNames.push_back(proposed);
        if (!location) return std::nullopt;
        // The destination has to be made before afterChoosing runs. It then describes the folder
        // as it was when chosen, and the change that follows is one the export must detect by
        // itself.
        transcript_export::Destination to = transcript_export::chosen(*location);
        if (afterChoosing) afterChoosing();
        return to;
    }
};

// Without speech the mark is left unset instead of being set to false. The file name comes from
// the id, so "c0" gives "c0.mov" in messages and "c0 transcript" as an export name.
VideoItem clip(std::string id, bool speech, bool rejected = false, bool selects = false) {
    VideoItem c;
    c.id = std::move(id);
    c.fileName = c.id + ".mov";
    c.sourcePath = "/footage/" + c.fileName;
    c.durationSeconds = 60;
    if (speech) c.hasSpeech = true;
    c.rejected = rejected;
    c.selectedForExport = selects;
    return c;
}

// Words "The other Then" in Anna's timed cue a; Ben's untimed cue b "the end"; Ben's timed cue c "hello world".
Transcript sample(const std::string& videoId) {
    Transcript t = transcript({timed("a", {word("The", 0, 0.4), word("other", 0.4, 0.9), word("Then", 0.9, 1.2)}, "speaker_1"),
                               untimed("b", "the end", 2, 3, "speaker_2"),
                               timed("c", {word("hello", 4, 4.5), word("world", 4.5, 5)}, "speaker_2")},
                              annaAndBen());
    t.videoId = videoId;
    return t;
}

// Everything one test needs, built afresh each time. The model is constructed from the store,
// review, engine and dialogs, so these have to be declared before it.
struct Rig {
    test::TempDir dir;
    test::StoreRig rig;
    ReviewState review;
    PlayerEngine engine;
    FakeDialogs dialogs;
    Model model{rig.store, review, engine, dialogs, TranscriptionModelTier::fast};
    std::vector<std::string> loaded;
    std::vector<double> seeks;

    // The default clips differ on purpose: c0 and c3 are marked as speech, c1 is marked but
    // rejected, and c2 has no mark. The project path lies in the temporary folder so that sidecars
    // are written there too.
    explicit Rig(std::vector<VideoItem> clips = {clip("c0", true), clip("c1", true, true), clip("c2", false), clip("c3", true)}) {
        Project p;
        p.id = "P";
        p.filePath = (dir / "P.qvdorvik").string();
        for (const auto& c : clips) p.videos.push_back(c);
        rig.store.setProject(p);
        model.setClipLoader([this](const VideoItem& c) { loaded.push_back(c.id); });
        model.setSeeker([this](double s) { seeks.push_back(s); });
    }
    const Project& project() const { return *rig.store.project(); }
    // Writes the sample to disk under the clip's id. The model sees it only when it next loads, so
    // call this before appear() or follow it with reloadTranscript().
    void saveSidecar(const std::string& id) { TranscriptSidecarStore::save(sample(id), project()); }
};

TEST(TranscriptScreenModel, FocusedClipFallsBackInOrderAndIsWrittenIntoTheReview) {
    struct Case {
        const char* name;
        std::vector<VideoItem> clips;
        std::optional<std::string> selected;
        std::optional<std::string> focused;
    };
    // Each case removes the reason that decided an earlier one. In the third, a is not marked for
    // export and b is marked but rejected, so the choice falls on c.
    const std::vector<Case> cases = {
        {"the selected clip", {clip("a", true), clip("b", true)}, "b", "b"},
        {"a selection naming no clip counts as none", {clip("a", false), clip("b", false, false, true)}, "gone", "b"},
        {"first marked for export and not rejected", {clip("a", false), clip("b", false, true, true), clip("c", false, false, true)}, std::nullopt, "c"},
        {"else the first not rejected", {clip("a", false, true), clip("b", false)}, std::nullopt, "b"},
        {"else the first", {clip("a", false, true), clip("b", false, true)}, std::nullopt, "a"},
        {"a rejected clip selected in review still shows", {clip("a", true), clip("b", true, true)}, "b", "b"},
        {"no clips", {}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        Rig r(c.clips);
        // Set before appear(), which is where the focused clip is settled.
        r.review.setSelectedVideoId(c.selected);
        r.model.appear();
        const auto focused = r.model.focusedClip();
        EXPECT_EQ(focused ? std::optional<std::string>(focused->id) : std::nullopt, c.focused) << c.name;
        // Whatever rule picked the clip, it ends up as the review's selection and is loaded
        // exactly once. Writing the selection back must not set off a second load.
        if (c.focused) {
            EXPECT_EQ(r.review.selectedVideoId(), c.focused) << c.name;
            EXPECT_EQ(r.loaded, std::vector<std::string>{*c.focused}) << c.name;
        }
        EXPECT_EQ(r.model.keyMonitorInstalled(), c.focused.has_value()) << c.name << ": the placeholder takes no keys";
    }
}

TEST(TranscriptScreenModel, FocusLoadsTheTranscriptAndFollowsTheReviewSelection) {
    Rig r;
    r.saveSidecar("c0");
    r.model.appear();
    ASSERT_TRUE(r.model.transcript());
    EXPECT_EQ(r.model.transcript()->videoId, "c0");
    EXPECT_FALSE(r.model.isLoadingTranscript());
    // The sample sets neither a model version nor a language, and each shows as a question mark.
    EXPECT_EQ(r.model.clipInfoLine(), QStringLiteral("3 cues \u00b7 ? \u00b7 ?"));
    // The model a transcript records reads as the tier the user picked; one of no tier as recorded.
    for (const auto& [recorded, shown] : {std::pair{"openai_whisper-tiny.en", "Fast"},
                                          std::pair{"openai_whisper-large-v3-v20240930_turbo", "Accurate"},
                                          std::pair{"openai_whisper-small.en", "Balanced"},
                                          std::pair{"openai_whisper-large-v3", "Highest accuracy"},
                                          std::pair{"someone-elses-model", "someone-elses-model"}}) {
        Transcript t = sample("c0");
        t.modelVersion = recorded;
        t.language = "en";
        // Replaces the transcript being shown, so the info line follows without the clip being
        // loaded again.
        r.model.storeEditedTranscript(t);
        EXPECT_EQ(r.model.clipInfoLine(), QStringLiteral("3 cues \u00b7 %1 \u00b7 en").arg(QLatin1String(shown)));
    }
    // Puts the plain sample back after the loop has stored five altered ones.
    r.model.storeEditedTranscript(sample("c0"));

    // Selects a range on c0 so that the next step can show it does not carry over to another clip.
    r.model.updateSelectedTimeRange(TimeRange{0, 1});
    r.review.setSelectedVideoId(std::string("c3"));  // picked in review
    EXPECT_EQ(r.loaded, (std::vector<std::string>{"c0", "c3"}));
    EXPECT_FALSE(r.model.transcript()) << "c3 has no sidecar";
    EXPECT_FALSE(r.model.selectedTimeRange());

    r.model.chooseClip("c3");  // already focused: nothing runs again
    EXPECT_EQ(r.loaded.size(), 2u);
    r.model.chooseClip("c0");
    EXPECT_EQ(r.loaded.back(), "c0");
    r.model.disappear();
    EXPECT_FALSE(r.model.keyMonitorInstalled());
    r.review.setSelectedVideoId(std::string("c3"));
    EXPECT_EQ(r.loaded.size(), 3u) << "a hidden screen follows nothing";
}

TEST(TranscriptScreenModel, ChoosingAnotherClipWhileASubclipPlaysLiftsThePlaybackConstraint) {
    Rig r;
    Project p = r.project();
    Subclip s;
    s.id = "s0";
    s.sourceVideoId = "c0";
    s.inSeconds = 2;
    s.outSeconds = 5;
    // The store hands out its project as const, so the test edits a copy and sets it again, before
    // the screen appears.
    p.videos.editById("c0", [&s](VideoItem& c) { c.subclips = {s}; });
    r.rig.store.setProject(p);
    r.model.appear();
    r.model.activateSubclipById("s0");
    // The test sets the constraint itself in place of real playback, with the subclip's own in and
    // out points.
    r.engine.setPlaybackConstraint(2, 5);  // the subclip plays
    ASSERT_TRUE(r.engine.playbackConstraint());

    // Leaving the clip has to drop both the active subclip and the constraint. Otherwise the
    // player would stay confined to 2 to 5 seconds of a clip that is no longer shown.
    r.model.chooseClip("c3");
    EXPECT_EQ(r.model.focusedClip()->id, "c3");
    EXPECT_FALSE(r.model.activeSubclipId());
    EXPECT_FALSE(r.engine.playbackConstraint());
}

TEST(TranscriptScreenModel, PickerListsSpeechMarkedClipsWithThePosition) {
    Rig r;
    r.model.appear();
    std::vector<std::string> ids;
    for (const VideoItem* c : r.model.pickerClips()) ids.push_back(c->id);
    // c1 is marked as speech but rejected, and c2 is not marked, so neither is offered.
    EXPECT_EQ(ids, (std::vector<std::string>{"c0", "c3"}));
    r.review.setSelectedVideoId(std::string("c3"));
    EXPECT_EQ(r.model.positionText(), QStringLiteral("2 / 2"));
    r.review.setSelectedVideoId(std::string("c2"));  // not speech-marked
    // A focused clip that is not in the list has no place of its own, and the text falls back to
    // position 1.
    EXPECT_EQ(r.model.positionText(), QStringLiteral("1 / 2"));
    Rig none({clip("x", false)});
    none.model.appear();
    // The same fallback holds for an empty list, so the position reads 1 even when the total is 0.
    EXPECT_EQ(none.model.positionText(), QStringLiteral("1 / 0"));
}

TEST(TranscriptScreenModel, SearchFindsWordsAndUntimedCuesAndStepsAround) {
    Rig r;
    r.saveSidecar("c0");
    r.model.appear();
    struct Case {
        QString query;
        std::vector<std::string> ids;
        QString counter;
    };
    // Matching ignores case and finds parts of words: "THE" hits The, other and Then in cue a, and
    // once the whole of cue b. Ids name what was hit, "w-a-1" being the second word of cue a and
    // "cue-b" an untimed cue.
    const std::vector<Case> cases = {
        {"THE", {"w-a-0", "w-a-1", "w-a-2", "cue-b"}, "1 / 4"},
        {"end", {"cue-b"}, "1 / 1"},
        {"hello world", {}, "0 hits"},  // a timed cue is searched word by word
        {" ", {"cue-b"}, "1 / 1"},      // not trimmed: a real query, found in the untimed cue's text
        {"", {}, ""},
    };
    for (const Case& c : cases) {
        // A new query seeks by itself, so the record is emptied for each case.
        r.seeks.clear();
        r.model.setSearchQuery(c.query);
        std::vector<std::string> ids;
        for (const SubclipMark& m : r.model.searchMatches()) ids.push_back(m.id);
        EXPECT_EQ(ids, c.ids) << c.query.toStdString();
        EXPECT_EQ(r.model.searchCounterText(), c.counter) << c.query.toStdString();
        // A query with hits makes the first one active and seeks to its start. One without hits
        // has no active match, not an index of 0.
        EXPECT_EQ(r.model.activeSearchIndex(), c.ids.empty() ? std::nullopt : std::optional<int>(0));
        if (!c.ids.empty()) { EXPECT_EQ(r.seeks, std::vector<double>{r.model.searchMatches().front().start}); }
    }
    // The untimed cue's match spans the cue.
    r.model.setSearchQuery("end");
    EXPECT_EQ(r.model.searchMatches().front(), (SubclipMark{"cue-b", 2, 3, false}));

    // Three matches: forward from the third wraps to the first, backward from the first to the third.
    r.model.setSearchQuery("o");  // other, hello, world
    ASSERT_EQ(r.model.searchMatches().size(), 3u);
    // Drops the seek caused by setting the query, leaving only those made by stepping.
    r.seeks.clear();
    r.model.stepSearchMatch(true);
    r.model.stepSearchMatch(true);
    EXPECT_EQ(r.model.searchCounterText(), QStringLiteral("3 / 3"));
    r.model.stepSearchMatch(true);
    EXPECT_EQ(r.model.searchCounterText(), QStringLiteral("1 / 3"));
    r.model.stepSearchMatch(false);
    EXPECT_EQ(r.model.searchCounterText(), QStringLiteral("3 / 3"));
    // The search starts on "other". Two steps forward reach "hello" at 4 and "world" at 4.5, the
    // third wraps to "other" at 0.4, and the step back wraps to "world" again.
    EXPECT_EQ(r.seeks, (std::vector<double>{4, 4.5, 0.4, 4.5}));

    r.model.clearSearch();
    EXPECT_TRUE(r.model.searchQuery().isEmpty());
    EXPECT_TRUE(r.model.searchMatches().empty());
    EXPECT_FALSE(r.model.activeSearchIndex());
}

TEST(TranscriptScreenModel, TheHideFilterNarrowsWhatIsShownSearchedAndExported) {
    Rig r;
    r.saveSidecar("c0");
    r.model.appear();
    r.model.setSearchQuery("the");
    EXPECT_EQ(r.model.searchMatches().size(), 4u);
    // The filter names the speaker who stays: in hide mode everyone but speaker_2 disappears,
    // which leaves Ben's cues b and c.
    r.model.setSpeakerFilter(Model::ActiveSpeakerFilter{"speaker_2", Model::ActiveSpeakerFilter::Mode::hide});
    EXPECT_EQ(r.model.displayedTranscript()->cues.size(), 2u);
    EXPECT_EQ(r.model.searchMatches().size(), 1u) << "the search runs again over Ben's cues only";
    EXPECT_EQ(r.model.dimTarget(), std::nullopt);
    const VideoItem c0 = *r.model.focusedClip();
    // Since hiding narrows the export as well, the proposed name says whose words the file holds.
    EXPECT_EQ(r.model.proposedExportName(c0), QStringLiteral("c0 transcript \u2014 Ben only"));

    // Dimming keeps the three cues and only passes the speaker on to the text view. The export is
    // complete again, and its name carries no speaker.
    r.model.setSpeakerFilter(Model::ActiveSpeakerFilter{"speaker_2", Model::ActiveSpeakerFilter::Mode::dim});
    EXPECT_EQ(r.model.displayedTranscript()->cues.size(), 3u);
    EXPECT_EQ(r.model.dimTarget(), std::string("speaker_2"));
    EXPECT_EQ(r.model.proposedExportName(c0), QStringLiteral("c0 transcript"));
    EXPECT_EQ(r.model.textInputs(c0).dimNonMatchingSpeakerId, std::string("speaker_2"));
}

TEST(TranscriptScreenModel, ExportWritesTheChosenFormatOrShowsTheFailure) {
    Rig r;
    r.saveSidecar("c0");
    r.model.appear();
    const VideoItem c0 = *r.model.focusedClip();
    // No location means the panel was cancelled. The name has been proposed by then, and
    // cancelling is not reported as a failure.
    r.dialogs.location.reset();
    test::await(r.model.exportTranscript(c0));  // cancelled
    EXPECT_EQ(r.dialogs.proposedNames, std::vector<QString>{QStringLiteral("c0 transcript")});
    EXPECT_TRUE(r.dialogs.failures.empty());

    r.model.setSpeakerFilter(Model::ActiveSpeakerFilter{"speaker_2", Model::ActiveSpeakerFilter::Mode::hide});
    // The upper-case extension still selects JSON, which is why the file can be decoded below.
    r.dialogs.location = r.dir / "only Ben.JSON";
    test::await(r.model.exportTranscript(c0));
    std::ifstream in(*r.dialogs.location);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const Transcript written = transcript_sidecar::decode(bytes.str());
    EXPECT_EQ(written.cues.size(), 2u);
    EXPECT_EQ(written.speakers, annaAndBen()) << "the speaker list stays whole";

    // The folder does not exist, so the write fails and the reason has to reach the user through
    // the dialog.
    r.dialogs.location = r.dir / "no such folder" / "x.srt";
    test::await(r.model.exportTranscript(c0));
    ASSERT_EQ(r.dialogs.failures.size(), 1u);
    EXPECT_EQ(r.dialogs.failures[0].first, QStringLiteral("Export failed"));
    EXPECT_FALSE(r.dialogs.failures[0].second.isEmpty());
}

// The folder chosen in the panel, changed before the transcript is written: a link swapped in (to a folder of someone
// else's holding a file of the same name), another folder at its path (another drive mounted there, or the bare mount
// point of one pulled out), or gone. The export writes into the folder chosen or nowhere, and says so; nothing at the
// name is replaced but the file the panel asked about, a link there never followed.
TEST(TranscriptScreenModel, ExportWritesIntoTheChosenFolderOrNowhereAndReplacesOnlyTheConfirmedFile) {
    const std::string gone = "is no longer reachable";
    const std::string kept = "was kept. Export again to replace it";
    struct Case {
        const char* name;
        const char* file;
        bool existing;                                   // chosen/<file> holds "old" as the panel opens
        std::function<void(const fs::path& dir)> change;  // after choosing
        std::string failure;                             // part of the sentence shown; empty: written
        std::optional<std::map<std::string, std::string>> chosen;  // what chosen/ then holds, where it is a folder
    };
    // The chosen folder is renamed, not deleted, so the test can check later that nothing was
    // written into it under its new name.
    const auto swapForLink = [](const fs::path& dir) {
        fs::rename(dir / "chosen", dir / "moved aside");
        fs::create_directory_symlink(dir / "theirs", dir / "chosen");
    };
    // The new folder has the same path as the chosen one but is a different folder, so comparing
    // paths would not tell them apart.
    const auto remake = [](const fs::path& dir) {
        fs::rename(dir / "chosen", dir / "moved aside");
        fs::create_directory(dir / "chosen");
    };
    const auto plantLink = [](const fs::path& dir) { fs::create_symlink(dir / "theirs" / "x.txt", dir / "chosen" / "x.txt"); };
    // Renames another file over the name instead of rewriting the one there. The panel asked about
    // the earlier file, so its consent does not extend to this one.
    const auto replaceTheFile = [](const fs::path& dir) {
        test::writeFile(dir / "other", "replaced meanwhile");
        fs::rename(dir / "other", dir / "chosen" / "x.txt");
    };
    const std::vector<Case> cases = {
        {"a new file", "x.txt", false, {}, "", {}},
        {"the file the panel asked about", "x.txt", true, {}, "", {}},
        {"swapped for a link (txt)", "x.txt", false, swapForLink, gone, {}},
        {"swapped for a link (srt)", "x.srt", false, swapForLink, gone, {}},
        {"swapped for a link, asked about the name", "x.txt", true, swapForLink, gone, {}},
        {"another folder at its path", "x.txt", false, remake, gone, std::map<std::string, std::string>{}},
        {"gone", "x.txt", false, [](const fs::path& dir) { fs::remove_all(dir / "chosen"); }, gone, {}},
        {"a file put at the free name", "x.txt", false,
         [](const fs::path& dir) { test::writeFile(dir / "chosen" / "x.txt", "theirs"); }, kept,
         std::map<std::string, std::string>{{"x.txt", "theirs"}}},
        {"the asked-about file replaced by another", "x.txt", true, replaceTheFile, kept,
         std::map<std::string, std::string>{{"x.txt", "replaced meanwhile"}}},
        {"a link put at the name", "x.txt", false, plantLink, kept, {}},
        // A link the panel asked about is itself replaced; where it leads is not written.
        {"a link at the name, asked about", "x.txt", false, {}, "", {}},
    };
    for (const Case& c : cases) {
        Rig r;
        r.saveSidecar("c0");
        r.model.appear();
        const VideoItem c0 = *r.model.focusedClip();
        const fs::path dir = r.dir / "out";
        fs::create_directories(dir / "chosen");
        // Both names exist in the foreign folder, so an export that followed a link there would
        // overwrite one of them and change the listing taken below.
        test::writeFile(dir / "theirs" / "x.txt", "their own x.txt");
        test::writeFile(dir / "theirs" / "x.srt", "their own x.srt");
        if (c.existing) test::writeFile(dir / "chosen" / c.file, "old");
        // This link must be there before the panel returns, as it is the thing the user agreed to
        // replace. For that reason it is planted here and not through the case's change.
        if (c.name == std::string("a link at the name, asked about")) plantLink(dir);
        const auto theirs = test::listing(dir / "theirs");
        r.dialogs.location = dir / "chosen" / c.file;
        // A case without a change needs an empty function here, which the fake dialog skips.
        // Wrapping the empty change in a lambda would throw when it is called.
        r.dialogs.afterChoosing = c.change ? std::function<void()>([&] { c.change(dir); }) : std::function<void()>();

        test::await(r.model.exportTranscript(c0));
        EXPECT_EQ(test::listing(dir / "theirs"), theirs) << c.name;
        using Listing = std::map<std::string, std::string>;
        // The folder that was moved away must hold just what it held before: the old file if there
        // was one, otherwise nothing.
        if (fs::exists(dir / "moved aside")) {
            const Listing aside = c.existing ? Listing{{c.file, "old"}} : Listing{};
            EXPECT_EQ(test::listing(dir / "moved aside"), aside) << c.name;
        }
        if (c.failure.empty()) {
            EXPECT_TRUE(r.dialogs.failures.empty()) << c.name;
            const std::string written = test::readFile(dir / "chosen" / c.file);
            EXPECT_NE(written.find("hello world"), std::string::npos) << c.name << ": " << written;
            // Exactly one entry may remain, so a temporary file left behind next to the result
            // would fail the case.
            EXPECT_EQ(test::listing(dir / "chosen").size(), 1u) << c.name << ": no unfinished file stays";
            continue;
        }
        ASSERT_EQ(r.dialogs.failures.size(), 1u) << c.name;
        EXPECT_NE(r.dialogs.failures[0].second.toStdString().find(c.failure), std::string::npos)
            << c.name << ": " << r.dialogs.failures[0].second.toStdString();
        // Left unset where the path is a link or the folder is gone, and in the planted link case,
        // which is checked by the link test below.
        if (c.chosen) {
            EXPECT_EQ(test::listing(dir / "chosen"), *c.chosen) << c.name;
        }
        // symlink_status looks at the entry itself, so a link at the path counts as present. Only
        // in the "gone" case is there no entry, which shows that the export does not create the
        // folder again.
        EXPECT_EQ(fs::exists(fs::symlink_status(dir / "chosen")), c.name != std::string("gone")) << c.name;
        // A link put at the name after choosing must still be a link afterwards, neither replaced
        // nor written through.
        EXPECT_EQ(fs::is_symlink(dir / "chosen" / "x.txt"), c.name == std::string("a link put at the name")) << c.name;
    }
}

TEST(TranscriptScreenModel, DeleteAsksToRejectAndEscapeClearsTheMultiSelection) {
    using K = Model::ScreenKey;
    Rig r;
    r.model.appear();
    struct Case {
        const char* name;
        K key;
        // The case names tie these flags to keys: command is Ctrl, option is Alt and control is
        // Meta. Any one of them makes Delete pass on.
        bool textInput, command, option, control;
        Model::KeyOutcome outcome;
    };
    const std::vector<Case> passing = {
        {"typing in a text control", K::deleteBackward, true, false, false, false, Model::KeyOutcome::passOn},
        {"with Ctrl", K::deleteBackward, false, true, false, false, Model::KeyOutcome::passOn},
        {"with Alt", K::deleteForward, false, false, true, false, Model::KeyOutcome::passOn},
        {"with Meta", K::deleteForward, false, false, false, true, Model::KeyOutcome::passOn},
        {"Escape without a multi-selection", K::escape, false, false, false, false, Model::KeyOutcome::passOn},
        {"any other key", K::other, false, false, false, false, Model::KeyOutcome::passOn},
    };
    for (const Case& c : passing)
        EXPECT_EQ(r.model.handleKeyDown(c.key, c.textInput, c.command, c.option, c.control), c.outcome) << c.name;
    // The question is asked from the event loop, so the loop has to run once before the absence of
    // a question means anything.
    QCoreApplication::processEvents();
    EXPECT_TRUE(r.dialogs.confirmations.empty());

    // Delete (Shift does not count) asks after the key has been handled, then rejects the clip.
    EXPECT_EQ(r.model.handleKeyDown(K::deleteForward, false, false, false, false), Model::KeyOutcome::swallow);
    // Nothing is asked while the key is still being handled. The dialog comes only when the event
    // loop runs.
    EXPECT_TRUE(r.dialogs.confirmations.empty());
    QCoreApplication::processEvents();
    ASSERT_EQ(r.dialogs.confirmations.size(), 1u);
    EXPECT_EQ(r.dialogs.confirmations[0].message, QStringLiteral("Reject this clip?"));
    EXPECT_TRUE(r.dialogs.confirmations[0].informative.startsWith(QStringLiteral("\"c0.mov\" will be marked rejected")));
    EXPECT_EQ(r.dialogs.confirmations[0].buttons, (QStringList{"Reject", "Cancel"}));
    EXPECT_TRUE(r.project().videos.find("c0")->rejected);

    // A clip already rejected asks nothing.
    r.model.deleteKeyPressed();
    EXPECT_EQ(r.dialogs.confirmations.size(), 1u);

    r.model.setMultiSelectedSubclipIds({"s1"});
    // With a multi-selection Escape is taken by the screen, unlike in the table above where it
    // passes on. The selection is checked after the event loop has run.
    EXPECT_EQ(r.model.handleKeyDown(K::escape, false, false, false, false), Model::KeyOutcome::swallow);
    QCoreApplication::processEvents();
    EXPECT_TRUE(r.model.multiSelectedSubclipIds().empty());
}

TEST(TranscriptScreenModel, SubclipMarksFollowTheActiveSubclipAndItsDrafts) {
    VideoItem c = clip("c0", true);
    Subclip s1, s2;
    s1.id = "s1";
    s1.inSeconds = 1.0;
    s1.outSeconds = 4.0;
    s2.id = "s2";
    s2.inSeconds = 6;
    s2.outSeconds = 8;
    Rig r({c});
    Project p = r.project();
    VideoItem withSubclips = p.videos[0];
    withSubclips.subclips = {s1, s2};
    p.videos = ClipList();
    p.videos.push_back(withSubclips);
    r.rig.store.setProject(p);
    r.model.appear();
    // With no subclip active, each one is marked and none is flagged as active.
    EXPECT_EQ(r.model.subclipMarks(withSubclips),
              (std::vector<SubclipMark>{{"s1", 1, 4, false}, {"s2", 6, 8, false}}));
    // Activation fills the trim draft from the subclip, seeks to its in point at 1.0 and narrows
    // the marks to this one, now flagged as active.
    r.model.activateSubclipById("s1");
    EXPECT_EQ(r.model.trimDraftIn(), 1.0);
    EXPECT_EQ(r.seeks.back(), 1.0);
    EXPECT_EQ(r.model.subclipMarks(withSubclips), (std::vector<SubclipMark>{{"s1", 1, 4, true}}));
    // An id that names no subclip changes nothing, so s1 stays active.
    r.model.activateSubclipById("nope");
    EXPECT_EQ(r.model.activeSubclipId(), std::string("s1"));
    r.model.revertTrimDraft();
    EXPECT_EQ(r.model.trimDraftOut(), 4.0);
    // Delete with an active subclip asks to delete it, not to reject the clip.
    r.model.deleteKeyPressed();
    ASSERT_EQ(r.dialogs.confirmations.size(), 1u);
    EXPECT_EQ(r.dialogs.confirmations[0].message, QStringLiteral("Delete subclip?"));
}

TEST(TranscriptScreenModel, FocusingTheSearchFieldNeedsATranscript) {
    Rig r;
    int requests = 0;
    QObject::connect(&r.model, &Model::searchFieldFocusRequested, [&] { ++requests; });
    r.model.appear();
    // No sidecar has been saved yet, so there is nothing to search and no focus request is sent.
    r.model.focusSearchField();
    EXPECT_EQ(requests, 0);
    r.saveSidecar("c0");
    // The sidecar was written after the screen appeared, so the model has to be told to read it.
    // With a transcript loaded, the same call sends its request.
    r.model.reloadTranscript(*r.model.focusedClip());
    r.model.focusSearchField();
    EXPECT_EQ(requests, 1);
    EXPECT_TRUE(r.model.searchFieldFocused());
}

}  // namespace
}  // namespace dorvik
