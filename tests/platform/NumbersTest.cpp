/*
 * Checks the number conversions against tables of inputs and expected results, and that each
 * special folder matches the folder the temporary home gives for it.
 */
#include "platform/Numbers.h"
#include "platform/SpecialFolders.h"
#include "support/TempHome.h"

#include <cmath>
#include <limits>

using namespace Numbers;

// Out-of-range values clamp: 1e12 and +infinity give 2147483647, -1e12 and -infinity give its
// negative minimum, NaN gives 0, and 2147483646.6 rounds up to exactly the largest value.
TEST(Numbers, ToInt32RoundsHalfAwayFromZeroAndSaturates)
{
    struct Case { double in; std::int32_t out; };
    const Case cases[] = {
        {0.0, 0}, {0.4, 0}, {0.5, 1}, {-0.5, -1}, {2.5, 3}, {-2.5, -3}, {1e12, 2147483647},
        {-1e12, -2147483647 - 1}, {std::nan(""), 0}, {std::numeric_limits<double>::infinity(), 2147483647},
        {-std::numeric_limits<double>::infinity(), -2147483647 - 1}, {2147483646.6, 2147483647},
    };
    for (const Case &c : cases)
        EXPECT_EQ(toInt32(c.in), c.out) << c.in;
}

// Reading stops where the text stops being a number: "1e" yields 1, "1.5.2" yields 1.5, and
// "070827" is read as decimal.
TEST(Numbers, ValReadsTheLeadingNumber)
{
    struct Case { const char *in; double out; };
    const Case cases[] = {
        {"", 0}, {"abc", 0}, {"12", 12}, {"  12abc", 12}, {"-3.5", -3.5}, {"1e3", 1000}, {"1e", 1},
        {".5", 0.5}, {"-", 0}, {".", 0}, {"070827", 70827}, {"+7", 7}, {"1.5.2", 1.5},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(Val(QString::fromLatin1(c.in)), c.out) << c.in;
}

// Whole doubles are written without a decimal part, so 3.0 gives "3".
TEST(Numbers, StrWritesCLocaleText)
{
    EXPECT_EQ(Str(std::int64_t(-45)), "-45");
    EXPECT_EQ(Str(3.0), "3");
    EXPECT_EQ(Str(0.25), "0.25");
    EXPECT_EQ(Str(-1.5), "-1.5");
}

class SpecialFoldersTest : public TempHome {};

TEST_F(SpecialFoldersTest, FollowHomeAndXdgConfig)
{
    EXPECT_EQ(SpecialFolders::Preferences(), configDir());
    EXPECT_EQ(SpecialFolders::Pictures(), picturesDir());
    EXPECT_EQ(SpecialFolders::Desktop(), desktopDir());
    EXPECT_EQ(SpecialFolders::Home(), home());
    // System is the root folder, whatever the home is.
    EXPECT_EQ(SpecialFolders::System(), "/");
}
