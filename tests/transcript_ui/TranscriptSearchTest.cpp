#include "transcript_ui/TranscriptSearch.h"

#include "transcript_ui/TranscriptFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dorvik {
namespace {

using namespace transcript_fixtures;

// Letter case is ignored the same way for plain ASCII words and for any other word.
TEST(TranscriptSearch, IgnoresLetterCaseInAnyScript) {
    const Transcript t = transcript({timed("a", {word("Café", 0, 1), word("ÉTÉ", 1, 2), word("Straße", 2, 3), word("CAB", 3, 4)}),
                                     untimed("b", "Über alles", 4, 5)});
    struct Case {
        const char* query;
        std::vector<std::string> ids;
    };
    const std::vector<Case> cases = {
        {"caf", {"w-a-0"}},           // an ASCII query inside a word that is not ASCII
        {"CA", {"w-a-0", "w-a-3"}},   // upper-case query, both kinds of word
        {"été", {"w-a-1"}},           // a query that is not ASCII against upper case
        {"STRASSE", {}},              // no expansion of ß: the query is compared letter for letter
        {"über", {"cue-b"}},          // an untimed cue, searched whole
        {"é", {"w-a-0", "w-a-1"}},
        {"x", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> ids;
        for (const SubclipMark& m : transcript_search::findMatches(t, QString::fromUtf8(c.query))) ids.push_back(m.id);
        EXPECT_EQ(ids, c.ids) << c.query;
    }
}

}  // namespace
}  // namespace dorvik
