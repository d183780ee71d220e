#include "pipeline/AppServicesStandard.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace drovenkel;

// The program's services clean up for real: a refused request comes back with the engine's
// own reasons, not as a missing service. Nothing here touches the disk.
TEST(AppServicesCleanup, TheStandardServicesRunTheCleanupEngine)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const AppServices services = standardAppServices();
    ASSERT_TRUE(services.cleanup);

    const auto empty = services.cleanup({}, QStringLiteral("s"), QStringLiteral("c"), QStringLiteral("d"));
    EXPECT_TRUE(empty.trashed.empty() && empty.failed.empty() && !empty.record);

    const auto refused = services.cleanup({{QUrl::fromLocalFile(QStringLiteral("/")), 1}, {QUrl::fromLocalFile(QStringLiteral("/etc")), 1}},
                                          QStringLiteral("s"), QStringLiteral("c"), QStringLiteral("d"));
    QLocale::setDefault(saved);
    ASSERT_EQ(refused.failed.size(), 2u);
    EXPECT_EQ(refused.failed[0].reason, QStringLiteral("Wurzel- oder leerer Pfad"));
    EXPECT_EQ(refused.failed[1].reason, QStringLiteral("Kritischer Systempfad"));
    EXPECT_TRUE(refused.trashed.empty());
    EXPECT_FALSE(refused.record);
}
