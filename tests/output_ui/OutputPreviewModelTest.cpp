// The preview model tells its list only what changed between two plans, and ends up with the new plan.
#include "output_ui/OutputPreviewModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace dorvik;

namespace {

// Rows by key, with `detail` standing for what the list shows.
std::vector<OutputPreviewRow> rows(const std::string& keys, const std::string& changed = {}) {
    std::vector<OutputPreviewRow> out;
    for (char key : keys) {
        const bool differs = changed.find(key) != std::string::npos;
        out.push_back({std::string(1, key), QStringLiteral("film"), false, QString(QChar(key)),
                       differs ? QStringLiteral("new") : QStringLiteral("old")});
    }
    return out;
}

}  // namespace

TEST(OutputPreviewModel, ReportsOnlyTheRowsThatChanged) {
    struct Case {
        const char* before;
        const char* after;
        const char* changed;  // keys of `after` whose shown values differ
        // What the list hears: "+first-last", "-first-last", "~first-last" in order, "reset".
        std::vector<std::string> heard;
    } cases[] = {
        {"", "abc", "", {"+0-2"}},
        {"abc", "abc", "", {}},
        {"abc", "abc", "b", {"~1-1"}},
        {"abcd", "abcd", "bc", {"~1-2"}},
        {"abcd", "abd", "", {"-2-2"}},
        {"abcd", "ad", "", {"-1-2"}},
        {"abd", "abcd", "", {"+2-2"}},
        {"bd", "abcde", "", {"+0-0", "+2-2", "+4-4"}},
        {"abcde", "bxd", "d", {"-4-4", "-2-2", "-0-0", "+1-1", "~2-2"}},
        {"abc", "", "", {"-0-2"}},
        {"abc", "cab", "", {"reset"}},
        {"abc", "aab", "", {"reset"}},
        // Every other row of a long list gone, or back: more runs than moving rows is worth.
        {"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN", "acegikmoqsuwyACEGIKM", "", {"reset"}},
        {"acegikmoqsuwyACEGIKM", "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN", "", {"reset"}},
    };
    for (const Case& c : cases) {
        OutputPreviewModel model;
        model.setRows(rows(c.before));
        std::vector<std::string> heard;
        auto span = [&](const char* sign) {
            return [&heard, sign](const QModelIndex&, int first, int last) {
                heard.push_back(sign + std::to_string(first) + "-" + std::to_string(last));
            };
        };
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, span("+"));
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, span("-"));
        QObject::connect(&model, &QAbstractItemModel::dataChanged, [&](const QModelIndex& from, const QModelIndex& to) {
            heard.push_back("~" + std::to_string(from.row()) + "-" + std::to_string(to.row()));
        });
        QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { heard.push_back("reset"); });
        const std::vector<OutputPreviewRow> after = rows(c.after, c.changed);
        model.setRows(after);
        EXPECT_EQ(heard, c.heard) << c.before << " -> " << c.after;
        EXPECT_EQ(model.rows(), after) << c.before << " -> " << c.after;
    }
}
