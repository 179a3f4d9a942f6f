/*
 * Checks that CUniqueFd closes a descriptor exactly once, however often it is moved. It also
 * checks that Reset closes the old descriptor, that Release gives one up without closing it, and
 * that Close reports close(2)'s result.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "base/UniqueFd.h"

namespace {

bool IsOpen(int fd)
{
    // F_GETFD fails on a descriptor that is not open, so this tells whether the object closed it.
    return fcntl(fd, F_GETFD) != -1;
}

TEST(UniqueFd, ClosesOnceWhateverHandsItOn)
{
    int raw = open("/dev/null", O_RDONLY);
    ASSERT_GE(raw, 0);
    {
        CUniqueFd first(raw);
        CUniqueFd second(std::move(first));
        EXPECT_FALSE(first.Valid());
        EXPECT_EQ(second.Get(), raw);
        CUniqueFd third;
        third = std::move(second);
        // Still open here, because third now holds it. Leaving the scope closes it once.
        EXPECT_TRUE(IsOpen(raw));
    }
    EXPECT_FALSE(IsOpen(raw));

    raw = open("/dev/null", O_RDONLY);
    CUniqueFd given(raw);
    const int other = open("/dev/null", O_RDONLY);
    given.Reset(other);  // the first is closed, the second kept
    EXPECT_FALSE(IsOpen(raw));
    EXPECT_TRUE(IsOpen(other));
    EXPECT_EQ(given.Release(), other);
    EXPECT_FALSE(given.Valid());
    EXPECT_TRUE(IsOpen(other));
    close(other);
}

TEST(UniqueFd, CloseReportsTheResultAndLeavesNothingToCloseAgain)
{
    CUniqueFd fd(open("/dev/null", O_RDONLY));
    const int raw = fd.Get();
    EXPECT_TRUE(fd.Close());
    EXPECT_FALSE(fd.Valid());
    EXPECT_FALSE(IsOpen(raw));
    // A second Close has nothing to close and still returns true.
    EXPECT_TRUE(fd.Close());  // nothing held: nothing fails

    // A number far above any open descriptor, so close(2) fails.
    CUniqueFd stale(1000000);  // not a descriptor: close(2) fails and says so
    EXPECT_FALSE(stale.Close());
}

}  // namespace
