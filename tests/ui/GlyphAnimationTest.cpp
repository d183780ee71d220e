/*
 * Checks the emblem's animation as plain numbers. GlyphAnimation::frame turns a time in seconds
 * and a flag for reduced motion into an Emblem::Frame, so the tests pick their moments freely and
 * need no clock. Only the reduced-motion test goes on to Emblem::paint and compares whole images;
 * the last test checks how the emblem's shapes follow the rectangle they are given.
 */
#include "ui/design/Emblem.h"
#include "ui/design/GlyphAnimation.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace drovenkel;

TEST(GlyphAnimation, LayersFollowTheirKeyframes)
{
    const Emblem::Frame at0 = GlyphAnimation::frame(0, false);
    EXPECT_DOUBLE_EQ(at0.glowOpacity, 0.3);
    EXPECT_DOUBLE_EQ(at0.glowScale, 0.88);
    const Emblem::Frame at15 = GlyphAnimation::frame(1.5, false);
    EXPECT_NEAR(at15.chipOpacity, 0.45, 1e-9);
    EXPECT_NEAR(at15.chipDy, -2, 1e-9);
    const Emblem::Frame at2 = GlyphAnimation::frame(2, false);
    EXPECT_NEAR(at2.glowOpacity, 0.62, 1e-9);
    EXPECT_NEAR(at2.glowScale, 1.06, 1e-9);
    // The glow repeats every 4 seconds, the chip every 3.
    EXPECT_NEAR(GlyphAnimation::frame(6, false).glowOpacity, at2.glowOpacity, 1e-9);
    // 4.5 s lies 1.5 s into the chip's second cycle, so the opacity is that of at15.
    EXPECT_NEAR(GlyphAnimation::frame(4.5, false).chipOpacity, 0.45, 1e-9);
}

TEST(GlyphAnimation, SpecksWaitOutTheirDelayInvisiblyInEveryCycle)
{
    // Speck 4 waits 2.3 s, then runs 3.2 s.
    const double cycle = GlyphAnimation::cycleLength(3);
    EXPECT_NEAR(cycle, 5.5, 1e-9);
    // The last two moments fall 0.5 s into the second cycle and 2.2 s into the third, both still
    // short of the 2.3 s delay.
    for (const double t : {0.0, 1.0, 2.2, cycle + 0.5, 2 * cycle + 2.2}) {
        const auto s = GlyphAnimation::frame(t, false).specks[3];
        EXPECT_DOUBLE_EQ(s.opacity, 0) << t;
        EXPECT_DOUBLE_EQ(s.dy, 6) << t;
        EXPECT_DOUBLE_EQ(s.scale, 0.5) << t;
    }
    // Fully in after 18 % of its duration, then rising and growing.
    const auto in = GlyphAnimation::frame(2.3 + 0.18 * 3.2, false).specks[3];
    EXPECT_NEAR(in.opacity, 1.0, 1e-9);
    // A microsecond before 5.5 s, because there the next cycle's wait begins and dy is back at 6;
    // hence the wider tolerance.
    const auto end = GlyphAnimation::frame(2.3 + 3.2 - 1e-6, false).specks[3];
    EXPECT_NEAR(end.dy, -24, 1e-4);
    EXPECT_NEAR(end.scale, 0.9, 1e-4);
    // The first speck has no delay: it starts at once.
    EXPECT_GT(GlyphAnimation::frame(0.1, false).specks[0].opacity, 0);
}

TEST(GlyphAnimation, ReducedMotionDrawsOneStillPicture)
{
    const auto render = [](double t, double size) {
        QImage image(static_cast<int>(size), static_cast<int>(size), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels, which would make the comparisons below random.
        image.fill(Qt::transparent);
        QPainter p(&image);
        Emblem::paint(p, QRectF(0, 0, size, size), Qt::black, GlyphAnimation::frame(t, true));
        return image;
    };
    EXPECT_EQ(render(0, 100), render(1, 100));
    EXPECT_EQ(render(0.3, 100), render(2.9, 100));
    // With motion the chip's opacity is 0.45 at this moment; the still picture has it at 1.
    const Emblem::Frame still = GlyphAnimation::frame(1.5, true);
    EXPECT_DOUBLE_EQ(still.glowOpacity, 0.4);
    EXPECT_DOUBLE_EQ(still.chipOpacity, 1);
    EXPECT_DOUBLE_EQ(still.specks[2].opacity, 0.9);
    EXPECT_DOUBLE_EQ(still.specks[2].dy, 0);
}

TEST(Emblem, ShapesScaleWithTheirRectangle)
{
    const QRectF full = Emblem::fileBodyShape(QRectF(0, 0, 100, 100)).boundingRect();
    EXPECT_EQ(full, QRectF(30, 52, 36, 28));
    const QRectF half = Emblem::fileBodyShape(QRectF(0, 0, 50, 50)).boundingRect();
    EXPECT_EQ(half, QRectF(15, 26, 18, 14));
    // The origin of the rectangle is not added.
    EXPECT_EQ(Emblem::dogEarShape(QRectF(40, 40, 100, 100)).boundingRect(), QRectF(58, 52, 8, 8));
    EXPECT_EQ(Emblem::barRect(), QRectF(35, 44, 34, 6));
    EXPECT_EQ(Emblem::chipRect(), QRectF(40, 34, 9, 9));
}
