// Signing in to a PostgreSQL server of the test's own: what the host sends
// and accepts depends on what the server asks for.
#include "PgTestCluster.h"
#include "ServiceTestSupport.h"

#include "host/service/postgres/PgSignIn.h"

namespace {

using Outcome = SignInResult::Outcome;

} // namespace

// The cluster trusts the role postgres: it asks for no password, so a typed
// one checks nothing and signs nobody in.
TEST(PgSignIn, APasswordTheServerDoesNotAskForSignsNobodyIn)
{
    QL_REQUIRE_CLUSTER_PROGRAMS();
    PgTestCluster cluster;
    ASSERT_TRUE(cluster.ok() && cluster.start()) << qPrintable(cluster.error());
    const SignInResult typed = signInPostgres({ cluster.setting(), QStringLiteral("postgres"), "lihua" });
    EXPECT_EQ(typed.outcome, Outcome::NoPassword) << qPrintable(typed.message);
    EXPECT_EQ(typed.message, QStringLiteral("此用户未设置密码，请留空"));
    EXPECT_FALSE(typed.service);
    // Left empty, the same role gets past the log-in (to a database that has
    // not this program's tables).
    const SignInResult empty = signInPostgres({ cluster.setting(), QStringLiteral("postgres"), {} });
    EXPECT_EQ(empty.outcome, Outcome::Failed);
    EXPECT_TRUE(empty.message.contains("setup-server.sh")) << qPrintable(empty.message);
}
