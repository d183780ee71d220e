/*
 * Saves a small red image, checks that the icon loaded from it shows that red, and then checks
 * that a source without an icon gives a null icon or a neutral one, depending on the second
 * argument.
 */
#include "UiTestSupport.h"
#include "platform/AppIconProvider.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace drovenkel;

TEST(AppIcon, ABundleIconLoadsAndWhatCannotBeLoadedIsNeutralOrNothing)
{
    QTemporaryDir dir;
    const QString icon = dir.filePath(QStringLiteral("AppIcon.png"));
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(icon, "PNG"));
    const QIcon loaded = AppIconProvider::iconFor({AppIconSource::Kind::bundleFile, icon});
    ASSERT_FALSE(loaded.isNull());
    // The centre pixel is compared because a non-null icon alone would not prove that the file's
    // own picture was loaded.
    EXPECT_EQ(loaded.pixmap(32, 32).toImage().pixelColor(16, 16), QColor(Qt::red));

    const AppIconSource missing{AppIconSource::Kind::themeName, QStringLiteral("drovenkel-no-such-icon")};
    EXPECT_TRUE(AppIconProvider::iconFor(missing, false).isNull()); // the caller shows its own placeholder
    EXPECT_FALSE(AppIconProvider::iconFor(missing).isNull());       // else a neutral icon, never a hole
    EXPECT_FALSE(AppIconProvider::iconFor({}).isNull());
}
