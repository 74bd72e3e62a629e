#include "platform/Observed.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

namespace dorvik {
namespace {

struct Sample : ObservedState {
    Observed<int> count{this, 3};
    Observed<std::optional<std::string>> name{this};
    Observed<std::set<std::string>> ids{this};
};

TEST(Observed, NotifiesItsOwnerOnlyWhenTheValueChanges) {
    Sample sample;
    QSignalSpy spy(&sample, &ObservedState::changed);
    EXPECT_EQ(sample.count(), 3);
    EXPECT_FALSE(sample.count.set(3));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(sample.count.set(4));
    EXPECT_TRUE(sample.name.set("a"));
    EXPECT_FALSE(sample.name.set(std::string("a")));
    EXPECT_TRUE(sample.ids.set({"x", "y"}));
    EXPECT_FALSE(sample.ids.set({"y", "x"}));
    EXPECT_TRUE(sample.name.set(std::nullopt));
    EXPECT_EQ(spy.count(), 4);
    EXPECT_EQ(sample.count(), 4);
    EXPECT_EQ(sample.ids(), (std::set<std::string>{"x", "y"}));
}

TEST(Observed, ValueIsInPlaceWhenTheOwnerNotifies) {
    Sample sample;
    int seen = 0;
    QObject::connect(&sample, &ObservedState::changed, [&] { seen = sample.count(); });
    sample.count.set(9);
    EXPECT_EQ(seen, 9);
}

}  // namespace
}  // namespace dorvik
