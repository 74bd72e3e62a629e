/*
 * Checks the small rules of the rating stars, flag buttons and tag field, each a function of its
 * arguments with no state kept between calls. A rating of 0 means unrated throughout.
 */
#include "review_ui/ReviewControlRules.h"

#include <gtest/gtest.h>

using namespace dorvik;
using namespace dorvik::review_controls;

TEST(ReviewControlRules, StarLabelsSayStarOrStars) {
    EXPECT_EQ(starLabel(1), "Rate 1 star");
    EXPECT_EQ(starLabel(2), "Rate 2 stars");
    EXPECT_EQ(starLabel(4), "Rate 4 stars");
    EXPECT_EQ(starLabel(5), "Rate 5 stars");
}

// A click on a lower star lowers the rating instead of clearing it: with 3 set, star 1 gives 1,
// and just star 3 gives 0.
TEST(ReviewControlRules, ClickingTheCurrentStarClearsAnyOtherSetsIt) {
    struct Case {
        int rating, star, expected;
    } cases[] = {{3, 3, 0}, {3, 5, 5}, {3, 1, 1}, {0, 1, 1}, {5, 5, 0}, {1, 1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ratingAfterStarClick(c.rating, c.star), c.expected) << c.rating << " star " << c.star;
}

// A star is filled when its number is at most the rating, so a rating of 3 fills stars 1 to 3.
// Stars count from 1.
TEST(ReviewControlRules, FilledStarsAndTheClearButtonFollowTheRating) {
    for (int star = 1; star <= kStarCount; ++star) {
        EXPECT_FALSE(isStarFilled(0, star));
        EXPECT_TRUE(isStarFilled(5, star));
        EXPECT_EQ(isStarFilled(3, star), star <= 3);
    }
    EXPECT_FALSE(showsClearButton(0));
    EXPECT_TRUE(showsClearButton(1));
    EXPECT_TRUE(showsClearButton(5));
    EXPECT_DOUBLE_EQ(emptyStarOpacity(false), 0.55);
    EXPECT_DOUBLE_EQ(emptyStarOpacity(true), 0.90);
}

// Without a shortcut the parentheses go too, leaving the bare title.
TEST(ReviewControlRules, FlagHelpNamesTheShortcutInParentheses) {
    EXPECT_EQ(flagHelp(QStringLiteral("Favorite"), QStringLiteral("F")), "Favorite (F)");
    EXPECT_EQ(flagHelp(QStringLiteral("Favorite"), std::nullopt), "Favorite");
}

// Whitespace is removed at both ends, newlines and tabs included. Input with nothing left gives
// nullopt instead of an empty string, so a caller can tell that there is no tag to add.
TEST(ReviewControlRules, TagsAreTrimmedAndBlanksAddNothing) {
    struct Case {
        QString typed;
        std::optional<QString> tag;
    } cases[] = {
        {QStringLiteral("b-roll"), QStringLiteral("b-roll")},
        {QStringLiteral("  golden hour \n"), QStringLiteral("golden hour")},  // inner spaces stay
        {QStringLiteral("\tDrone"), QStringLiteral("Drone")},                 // case is kept
        {QStringLiteral("   "), std::nullopt},
        {QStringLiteral("\n\t "), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(tagToAdd(c.typed), c.tag) << c.typed.toStdString();
}
