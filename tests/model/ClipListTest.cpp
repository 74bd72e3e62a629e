// The clip list against a plain vector: random edits across node boundaries, copies that must not see later
// edits, equality between lists of different shape, lookup by id after the order or an id changed, and copies
// read on several threads.
#include "model/ClipList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace dorvik {
namespace {

VideoItem clip(std::string id, int64_t rating = 0) {
    VideoItem c;
    c.id = std::move(id);
    c.rating = rating;
    return c;
}

// Ids are the prefix and the position, and ratings run 0 to 5 and start again, so clip 1500 has
// rating 0 and clip 2999 has rating 5. Later tests rely on these values.
std::vector<VideoItem> clips(int n, const std::string& prefix = "c") {
    std::vector<VideoItem> out;
    for (int i = 0; i < n; ++i) out.push_back(clip(prefix + std::to_string(i), i % 6));
    return out;
}

// The slow reference for indexOf: with duplicate ids the first position counts, and an absent id
// gives no value.
std::optional<std::size_t> firstIndex(const std::vector<VideoItem>& model, const std::string& id) {
    auto it = std::find_if(model.begin(), model.end(), [&](const VideoItem& c) { return c.id == id; });
    if (it == model.end()) return std::nullopt;
    return std::size_t(it - model.begin());
}

// Every way of reading the list agrees with the model.
void expectSame(const ClipList& list, const std::vector<VideoItem>& model, const std::string& where) {
    SCOPED_TRACE(where);
    ASSERT_EQ(list.size(), model.size());
    EXPECT_EQ(list.empty(), model.empty());
    EXPECT_EQ(list.end() - list.begin(), std::ptrdiff_t(model.size()));
    std::size_t i = 0;
    // The index moves on inside the comparison, so the message subtracts one to name the clip that
    // was compared.
    for (const VideoItem& c : list) ASSERT_EQ(c, model[i++]) << "forward at " << i - 1;
    for (std::size_t j = 0; j < model.size(); ++j) ASSERT_EQ(list[j], model[j]) << "operator[] at " << j;
    std::size_t back = model.size();
    for (auto it = list.end(); it != list.begin();) {
        --it;
        ASSERT_EQ(it->id, model[--back].id) << "backward at " << back;
    }
    // Jumps are made from both ends, and both must land on position j. The steps 33 and 1025 lie
    // one above 32 and 32 * 32, so successive landings drift against blocks of those sizes instead
    // of hitting the same offset each time.
    for (std::size_t step : {std::size_t(7), std::size_t(33), std::size_t(1025)}) {
        for (std::size_t j = 0; j < model.size(); j += step) {
            ASSERT_EQ(list.begin()[std::ptrdiff_t(j)].id, model[j].id);
            ASSERT_EQ((list.end() - std::ptrdiff_t(model.size() - j))->id, model[j].id);
        }
    }
    EXPECT_EQ(list.toVector(), model);
    EXPECT_TRUE(list == ClipList(model));  // a list of another shape with the same clips
}

// A copy of the list with the model as it stood at the same moment, so the copy can be checked
// after many more edits.
struct Snapshot {
    ClipList list;
    std::vector<VideoItem> model;
};

TEST(ClipList, RandomEditsMatchAPlainVector) {
    struct Case {
        unsigned seed;
        int ops;
        int idPool;  // a small pool gives duplicate ids
        int start;   // clips to begin with, built in one go
        bool drain;  // mostly erases, down to a few dozen clips: nodes join on the way
    };
    for (const Case& c : {Case{1, 2500, 40, 0, false}, Case{2, 2500, 100000, 1500, false}, Case{3, 1500, 7, 40, false},
                          Case{4, 2000, 100000, 32 * 32 + 1, false}, Case{5, 3600, 100000, 3000, true}}) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        // A fixed seed repeats the same edits on each run, so a failing step can be reached again.
        std::mt19937 rng(c.seed);
        // Gives 0 to n - 1. n must not be zero, because n - 1 would wrap round to the largest
        // value.
        auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
        auto newId = [&] { return "id" + std::to_string(pick(std::size_t(c.idPool))); };

        std::vector<VideoItem> model = clips(c.start);
        ClipList list(model);
        std::vector<Snapshot> snapshots;
        // Each step makes the same change to the list and to the model. In the draining case nine
        // of the eleven kinds erase, so 3600 steps take about 2945 of the 3000 clips. In the other
        // cases a list below 300 clips draws from kinds 0 to 3, three of which add a clip and none
        // of which removes one.
        for (int op = 0; op < c.ops; ++op) {
            const std::size_t n = model.size();
            // Grow while small so that the list crosses several node boundaries both ways.
            const std::size_t kind = c.drain   ? std::array<std::size_t, 11>{3, 4, 5, 6, 4, 5, 6, 4, 5, 6, 11}[pick(11)]
                                     : n < 300 ? pick(4)
                                               : pick(12);
            const std::size_t at = n ? pick(n) : 0;
            if (kind == 0 || n == 0) {
                auto v = clip(newId(), int64_t(op % 6));
                list.push_back(v);
                model.push_back(v);
            } else if (kind == 1 || kind == 2) {
                // n + 1 choices, so that inserting behind the last clip is tried too.
                const std::size_t pos = pick(n + 1);
                auto v = clip(newId(), int64_t(op % 6));
                list.insert(pos, v);
                model.insert(model.begin() + std::ptrdiff_t(pos), v);
            } else if (kind == 3) {
                list.edit(at, [&](VideoItem& v) { v.notes = "edit " + std::to_string(op); });
                model[at].notes = "edit " + std::to_string(op);
            } else if (kind <= 6) {
                list.erase(at);
                model.erase(model.begin() + std::ptrdiff_t(at));
            } else if (kind == 7) {
                const std::string id = newId();
                list.edit(at, [&](VideoItem& v) { v.id = id; });
                model[at].id = id;
            } else if (kind == 8) {
                // About half the time the new clip keeps the old id, so set is tried both with and
                // without a change that lookups must notice.
                auto v = clip(pick(2) ? model[at].id : newId(), 5);
                list.set(at, v);
                model[at] = v;
            } else if (kind == 9) {
                const auto r = int64_t(pick(6));
                // The callback says whether it changed the clip, and the returned count must be
                // the number of times it said yes.
                const auto count = list.editEach([&](VideoItem& v) {
                    if (v.rating != r) return false;
                    v.favorite = !v.favorite;
                    return true;
                });
                std::size_t expected = 0;
                for (auto& v : model) {
                    if (v.rating == r) v.favorite = !v.favorite, ++expected;
                }
                EXPECT_EQ(count, expected);
            } else if (kind == 10) {
                // Few or many removals (a few keep sharing, many rebuild).
                const std::size_t modulus = pick(2) ? 97 : 3;
                // The predicate counts its own calls and ignores the clip, so list and model agree
                // only if eraseIf asks once per clip, front to back. With 300 clips, a modulus of
                // 97 removes positions 0, 97, 194 and 291, while 3 removes a hundred.
                std::size_t k = 0;
                auto doomed = [&](const VideoItem&) { return k++ % modulus == 0; };
                const auto removed = list.eraseIf(doomed);
                std::size_t m = 0;
                const auto expected = std::erase_if(model, [&](const VideoItem&) { return m++ % modulus == 0; });
                EXPECT_EQ(removed, expected);
            } else if (snapshots.size() < 12) {
                // Past twelve snapshots this kind of step changes nothing, which bounds the memory
                // and the checks at the end.
                snapshots.push_back({list, model});
            }

            // A lookup follows each edit, so an index left stale by one step is caught before
            // later steps can hide it. About one probe in four asks for an id that is not there.
            const std::string probe = pick(4) == 0 ? "absent" : (model.empty() ? "x" : model[pick(model.size())].id);
            ASSERT_EQ(list.indexOf(probe), firstIndex(model, probe)) << "op " << op << " probe " << probe;
            if (op % 250 == 0) expectSame(list, model, "op " + std::to_string(op));
        }
        expectSame(list, model, "end");
        // The snapshots are compared after the last edit, when the list they were copied from has
        // long moved on.
        for (const auto& s : snapshots) {
            expectSame(s.list, s.model, "snapshot");
            for (int i = 0; i < 20 && !s.model.empty(); ++i) {
                const std::string& id = s.model[pick(s.model.size())].id;
                ASSERT_EQ(s.list.indexOf(id), firstIndex(s.model, id));
            }
        }
        list.clear();
        expectSame(list, {}, "cleared");
    }
}

TEST(ClipList, CopiesNeverSeeLaterEdits) {
    const ClipList original(clips(2000));
    ClipList copy = original;
    // The address is kept as well as the value, to show that the original still holds the very
    // same clip after its copy was edited.
    const VideoItem* shared = &original[1500];
    EXPECT_EQ(copy.shared(1500), original.shared(1500));

    copy.edit(1500, [](VideoItem& c) { c.rating = 5; });
    // The insert moves the edited clip to 1501 and the erase brings it back to 1500, so the checks
    // below can use the same position in both lists.
    copy.insert(3, clip("new"));
    copy.erase(0);
    copy.set(10, clip("set"));
    EXPECT_EQ(&original[1500], shared);
    EXPECT_EQ(original[1500].rating, 0);
    EXPECT_EQ(copy[1500].rating, 5);
    EXPECT_EQ(original.toVector(), clips(2000));

    // Clips away from the edits stay shared; an edit of a sole owner changes the clip in place.
    EXPECT_EQ(copy.shared(1900), original.shared(1900));
    // The copy got its own version of this clip in the first edit and shares it with no one, so a
    // further edit must leave the address as it is.
    const VideoItem* own = &copy[1500];
    copy.edit(1500, [](VideoItem& c) { c.rating = 4; });
    EXPECT_EQ(&copy[1500], own);

    // A copy of the copy taken between two edits keeps its moment.
    const ClipList middle = copy;
    // Now the clip is shared with the copy just taken, so the edit has to split it off first: the
    // value there stays 4 and the addresses differ.
    copy.edit(1500, [](VideoItem& c) { c.rating = 1; });
    EXPECT_EQ(middle[1500].rating, 4);
    EXPECT_NE(&copy[1500], &middle[1500]);
}

TEST(ClipList, EqualityAcrossSharedAndRebuiltShapes) {
    const std::vector<VideoItem> model = clips(3000);
    const ClipList built(model);
    // This list and the next hold the same clips as the one built in one go but come about by
    // other routes, so equality must not depend on how the nodes are filled.
    ClipList appended;
    for (const auto& c : model) appended.push_back(c);
    ClipList shifted(model);
    shifted.insert(0, clip("front"));
    shifted.erase(0);

    struct Case {
        const char* name;
        ClipList list;
        bool equal;
    };
    ClipList editedBack = built;
    editedBack.edit(2999, [](VideoItem& c) { c.rating = 5; });
    editedBack.edit(2999, [&](VideoItem& c) { c.rating = model.back().rating; });
    // The difference sits in the last clip but one, so a comparison that stops early would miss
    // it.
    ClipList differsLate = appended;
    differsLate.edit(2998, [](VideoItem& c) { c.notes = "x"; });
    ClipList shorter = built;
    shorter.erase(1234);
    ClipList nanClip = built;
    nanClip.edit(5, [](VideoItem& c) { c.fps = std::nan(""); });

    for (const Case& c : {Case{"same", built, true}, Case{"appended one by one", appended, true},
                          Case{"inserted and erased", shifted, true}, Case{"edited and edited back", editedBack, true},
                          Case{"one clip differs", differsLate, false}, Case{"one clip fewer", shorter, false},
                          Case{"empty", ClipList{}, false}, Case{"NaN is unequal to a copy", nanClip, false}}) {
        EXPECT_EQ(c.list == built, c.equal) << c.name;
        // Both orders are checked, since equality must not depend on which list stands on the
        // left.
        EXPECT_EQ(built == c.list, c.equal) << c.name;
    }
    EXPECT_TRUE(nanClip == ClipList(nanClip));  // a shared clip equals itself even with a NaN
    EXPECT_TRUE(ClipList{} == ClipList(std::vector<VideoItem>{}));

    // Equal-looking clips on both sides of a leaf that the two lists share one position apart: the shared leaf
    // must still be compared clip by clip.
    std::vector<VideoItem> same(96, clip("same"));
    same[40].rating = 5;
    const ClipList uniform(same);
    ClipList shiftedOne = uniform;
    // The one clip rated 5 moves from 40 to 39 and the push restores the length of 96, so the
    // lists differ just at those two positions.
    shiftedOne.erase(0);
    shiftedOne.push_back(clip("same"));
    EXPECT_FALSE(shiftedOne == uniform);
    // The plain vector goes through the same shift, which gives the list that must compare equal.
    same.erase(same.begin());
    same.push_back(clip("same"));
    EXPECT_TRUE(shiftedOne == ClipList(same));
}

TEST(ClipList, IndexOfFollowsOrderAndIdChanges) {
    ClipList list{clip("a"), clip("b"), clip("a"), clip("c")};
    ClipList snapshot = list;
    EXPECT_EQ(list.indexOf("a"), 0u);  // the first of two
    EXPECT_EQ(list.find("c")->id, "c");
    EXPECT_EQ(list.find("zz"), nullptr);

    struct Step {
        const char* name;
        void (*change)(ClipList&);
        const char* id;
        std::optional<std::size_t> expected;
    };
    // The steps build on each other, starting from a b a c. Erasing gives b a c, inserting a b a
    // c, renaming d b a c, and set d c a c; editEach then gives d e a e, eraseIf e a e, and
    // push_back e a e f, where f is at 3.
    for (const Step& s : std::initializer_list<Step>{
             {"field edit keeps the index", [](ClipList& l) { l.edit(1, [](VideoItem& c) { c.rating = 3; }); }, "b", 1},
             {"erase the first a", [](ClipList& l) { l.erase(0); }, "a", 1},
             {"insert a new first", [](ClipList& l) { l.insert(0, clip("a")); }, "a", 0},
             {"edit renames the first a", [](ClipList& l) { l.edit(0, [](VideoItem& c) { c.id = "d"; }); }, "a", 2},
             {"renamed id is found", [](ClipList&) {}, "d", 0},
             {"set gives c an earlier place", [](ClipList& l) { l.set(1, clip("c")); }, "c", 1},
             {"editEach renames every c",
              [](ClipList& l) { l.editEach([](VideoItem& c) { return c.id == "c" ? (c.id = "e", true) : false; }); },
              "c", std::nullopt},
             {"eraseIf leaves the e", [](ClipList& l) { l.eraseIf([](const VideoItem& c) { return c.id == "d"; }); },
              "e", 0},
             {"push_back after all", [](ClipList& l) { l.push_back(clip("f")); }, "f", 3},
             {"cleared", [](ClipList& l) { l.clear(); }, "f", std::nullopt},
         }) {
        s.change(list);
        EXPECT_EQ(list.indexOf(s.id), s.expected) << s.name;
    }
    // The copy taken before shares nothing that changed.
    EXPECT_EQ(snapshot.indexOf("a"), 0u);
    EXPECT_EQ(snapshot.indexOf("d"), std::nullopt);
    EXPECT_EQ(snapshot.indexOf("c"), 3u);

    // An id edit in a copy whose index was already built leaves the original's lookups right.
    ClipList big(clips(5000));
    // This lookup comes before the copy on purpose, so that the copy starts out from a list that
    // has already been searched.
    ASSERT_EQ(big.indexOf("c4999"), 4999u);
    ClipList renamed = big;
    // For a moment two clips are called c0, at 0 and at 4999. Once the first is renamed, the
    // lookup must find the later one, so a duplicate may not be lost when the first holder of its
    // id goes.
    renamed.edit(4999, [](VideoItem& c) { c.id = "c0"; });
    renamed.edit(0, [](VideoItem& c) { c.id = "moved"; });
    EXPECT_EQ(renamed.indexOf("c0"), 4999u);
    EXPECT_EQ(renamed.indexOf("c4999"), std::nullopt);
    EXPECT_EQ(big.indexOf("c0"), 0u);
    EXPECT_EQ(big.indexOf("c4999"), 4999u);
    EXPECT_EQ(big.indexOf("moved"), std::nullopt);
}

TEST(ClipList, CopiesReadOnSeveralThreadsWhileAnotherCopyIsEdited) {
    ClipList list(clips(4000));
    const ClipList shared = list;  // its id index is not built yet: the readers race to build it
    std::vector<std::thread> readers;
    // One counter per thread, each written by its own thread alone, so no lock is needed; they are
    // read after the joins.
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&shared, &wrong, t] {
            // The copy is made inside the thread, so copying the same list from several threads at
            // once is tested along with reading it.
            const ClipList mine = shared;
            for (int i = t; i < 4000; i += 3) {
                const std::string id = 'c' + std::to_string(i);
                if (mine.indexOf(id) != std::size_t(i) || shared.find(id)->id != id) ++wrong[t];
            }
            int64_t sum = 0;
            for (const VideoItem& c : mine) sum += c.rating;
            // 4000 clips hold 666 full rounds of ratings, each adding up to 15, which makes 9990.
            // The last four clips add 0 + 1 + 2 + 3, so the sum is 9996.
            if (sum != int64_t(4000 / 6 * 15 + 0 + 1 + 2 + 3)) ++wrong[t];
        });
    }
    // These edits run while the readers are at work on clips this list began by sharing, so they
    // must go to fresh copies and not to the shared ones.
    for (int i = 0; i < 4000; i += 5) list.edit(std::size_t(i), [](VideoItem& c) { c.rating = 5; });
    list.erase(10);
    for (auto& r : readers) r.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
    EXPECT_EQ(shared[0].rating, 0);
    // Erasing position 10 moved c11 one place forward.
    EXPECT_EQ(list.indexOf("c11"), 10u);
}

}  // namespace
}  // namespace dorvik
