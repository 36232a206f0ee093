// The console's limit on failed logins, on a clock of the test's own: one address is held back
// after its few failures, and many addresses together slow every check down without ever
// shutting out an address that has not failed.

#include "Sessions.h"

#include <gtest/gtest.h>

namespace sonavell::web {
namespace {

struct ThrottleFixture {
    qint64 now = 1'000'000;
    LoginThrottle throttle {[this] { return now; }};

    QString address(int i) const { return QStringLiteral("10.0.%1.%2").arg(i / 250).arg(i % 250); }
    int nextAddress = 1000;

    // Failures from as many addresses as it takes, each within its own limit, each as soon as
    // the throttle lets it.
    void failFromMany(int failures)
    {
        for (int i = 0; i < failures; ++i) {
            const QString from = address(nextAddress++);
            if (const int wait = throttle.admit(from); wait > 0) {
                now += wait * 1000;
                ASSERT_EQ(throttle.admit(from), 0);
            }
            throttle.failed(from);
        }
    }
};

TEST(LoginThrottle, OneAddressIsHeldBackUntilItsWindowEnds)
{
    ThrottleFixture f;
    for (int i = 0; i < LoginThrottle::kMaxFailures; ++i) {
        ASSERT_EQ(f.throttle.admit(f.address(1)), 0) << i;
        f.throttle.failed(f.address(1));
    }
    EXPECT_EQ(f.throttle.admit(f.address(1)), LoginThrottle::kWindowMs / 1000);
    EXPECT_EQ(f.throttle.admit(f.address(2)), 0) << "another address is held back";
    f.now += LoginThrottle::kWindowMs - 1500;
    EXPECT_EQ(f.throttle.admit(f.address(1)), 2) << "rounded up, never 0 while held";
    f.now += 1501;
    EXPECT_EQ(f.throttle.admit(f.address(1)), 0);
}

TEST(LoginThrottle, ASuccessClearsTheAddress)
{
    ThrottleFixture f;
    for (int i = 0; i < LoginThrottle::kMaxFailures - 1; ++i)
        f.throttle.failed(f.address(1));
    f.throttle.succeeded(f.address(1));
    f.throttle.failed(f.address(1));
    EXPECT_EQ(f.throttle.admit(f.address(1)), 0);
}

TEST(LoginThrottle, ManyAddressesSlowEveryCheckDownAndLockNobodyOut)
{
    ThrottleFixture f;
    f.failFromMany(LoginThrottle::kFailuresOfAllBeforeBackoff);
    // Checks are spaced one pause apart for everyone: the right password waits a second.
    EXPECT_EQ(f.throttle.admit(f.address(1)), 0);
    EXPECT_EQ(f.throttle.admit(f.address(2)), 1);
    f.now += LoginThrottle::kBackoffMs;
    EXPECT_EQ(f.throttle.admit(f.address(2)), 0);

    // The pause doubles with each further run of failures, up to its bound.
    const struct {
        int moreFailures;
        qint64 pause;
    } cases[] = {{LoginThrottle::kFailuresOfAllBeforeBackoff, 2000},
                 {LoginThrottle::kFailuresOfAllBeforeBackoff, 4000},
                 {LoginThrottle::kFailuresOfAllBeforeBackoff, LoginThrottle::kMaxBackoffMs}};
    int address = 1;
    for (const auto& c : cases) {
        f.failFromMany(c.moreFailures);
        f.now += LoginThrottle::kMaxBackoffMs;
        ASSERT_EQ(f.throttle.admit(f.address(++address)), 0);
        f.now += c.pause - 1;
        EXPECT_EQ(f.throttle.admit(f.address(++address)), 1) << c.pause;
        f.now += 1;
        EXPECT_EQ(f.throttle.admit(f.address(address)), 0) << c.pause;
    }
}

TEST(LoginThrottle, TheBackoffEndsWithItsWindow)
{
    ThrottleFixture f;
    f.failFromMany(2 * LoginThrottle::kFailuresOfAllBeforeBackoff);
    f.now += LoginThrottle::kWindowMs + 1;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(f.throttle.admit(f.address(i)), 0) << i;
}

} // namespace
} // namespace sonavell::web
