/*
 * Exercises the shared widgets and banner texts of the design layer through their getters,
 * comparing colours, icons, texts and states instead of rendered pixels. Expected colours and icon
 * paths are looked up in Design and IconTable, so a changed token or resource moves both sides
 * together. The language, the reduced-motion flag, the revealer hook and the clipboard are shared
 * by the whole process, which is why tests set what they depend on. Tests about truncation or
 * animation also need a shown window and processed events before the state they read is settled.
 */
#include "UiTestSupport.h"
#include "ui/design/BannerModels.h"
#include "ui/design/BannerStrip.h"
#include "ui/design/DKBadge.h"
#include "ui/design/DKNoticeBox.h"
#include "ui/design/DKResponsivePicker.h"
#include "ui/design/Design.h"
#include "ui/design/DrovenkelAnimatedGlyph.h"
#include "ui/design/ElidedLabel.h"
#include "ui/design/IconTable.h"
#include "ui/design/LineClampLabel.h"
#include "ui/design/Icons.h"
#include "ui/design/PathActions.h"
#include "ui/design/SharedViews.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;
using R = DKColorRole;

// Pairs each tone with its colour role and the icon a notice box shows. Warning and danger are the
// two tones that switch to the alert icon; the other three keep info, so a new tone needs a
// decision on both columns.
TEST(DesignComponents, TonesDrawWithTheirRoles)
{
    struct Case { DKBadgeTone tone; R role; DKIcon notice; };
    const Case cases[] = {{DKBadgeTone::neutral, R::muted, DKIcon::info}, {DKBadgeTone::accent, R::accent, DKIcon::info},
                          {DKBadgeTone::success, R::success, DKIcon::info}, {DKBadgeTone::warning, R::warning, DKIcon::alert},
                          {DKBadgeTone::danger, R::danger, DKIcon::alert}};
    for (const auto& c : cases) {
        EXPECT_EQ(toneRole(c.tone), c.role);
        DKNoticeBox box(c.tone, new QLabel(QStringLiteral("x")));
        EXPECT_EQ(box.icon()->resourcePath(), IconTable::resourcePath(c.notice));
        EXPECT_EQ(box.icon()->color(), Design::color(c.role));
    }
}

TEST(DesignComponents, OutlinedBadgeIsTransparentWithADividerOutline)
{
    // The third argument selects the outlined look. Its text carries the tone, while the fill is
    // fully transparent and the outline is the neutral divider colour, not the tone.
    const DKBadge outlined(QStringLiteral("Hoch"), DKBadgeTone::danger, true);
    EXPECT_EQ(outlined.textColor(), Design::color(R::danger));
    EXPECT_EQ(outlined.fillColor().alpha(), 0);
    EXPECT_EQ(outlined.outlineColor(), Design::color(R::divider));
    const DKBadge filled(QStringLiteral("Hoch"), DKBadgeTone::danger, false);
    // The filled look reverses this: the tone's own colour at 0.14 opacity as fill, and an outline
    // with alpha 0.
    EXPECT_EQ(filled.fillColor(), Design::color(R::danger, 0.14));
    EXPECT_EQ(filled.outlineColor().alpha(), 0);
    EXPECT_EQ(filled.accessibleName(), QStringLiteral("Hoch"));
}

TEST(DesignComponents, ResponsivePickerSwitchesAtTheWidthItsSegmentsNeed)
{
    DKResponsivePicker picker(QStringLiteral("detail.size"),
                              {{QStringLiteral("Alle"), 0}, {QStringLiteral("Über 100 MB"), 1}, {QStringLiteral("Über 1 GB"), 2}});
    picker.show();
    // The limit is asked of the picker, because the width of the segments follows from their texts
    // and the font in use. A fixed number would break on another machine.
    const int needed = picker.segmentedWidth();
    ASSERT_GT(needed, 0);
    // One pixel below the needed width gives the compact form, exactly the needed width gives the
    // segments. The pair pins the limit as inclusive.
    picker.resize(needed - 1, picker.sizeHint().height());
    EXPECT_FALSE(picker.showsSegments());
    picker.resize(needed, picker.sizeHint().height());
    EXPECT_TRUE(picker.showsSegments());
    // The spy is attached after the resizing, so its count covers setSelection alone.
    QSignalSpy spy(&picker, &DKResponsivePicker::selectionChanged);
    picker.setSelection(2);
    EXPECT_EQ(picker.selection(), QVariant(2));
    EXPECT_EQ(spy.count(), 0); // setting it from outside announces nothing
}

// An explicit DKIcon beats the symbol name, a known symbol name comes next, and the question mark
// covers both a missing and an unknown name. In the first check the symbol is valid too, so it
// passes by precedence and not for want of another choice.
TEST(SharedViews, EmptyStateIconPrecedence)
{
    const QString question = IconTable::symbolResourcePathOrQuestionMark(QStringLiteral("questionmark.circle"));
    EXPECT_EQ(EmptyStateView(QStringLiteral("lock"), DKIcon::trash, QString(), QString()).iconResource(),
              IconTable::resourcePath(DKIcon::trash));
    EXPECT_EQ(EmptyStateView(QStringLiteral("lock"), std::nullopt, QString(), QString()).iconResource(),
              *IconTable::symbolResourcePath(QStringLiteral("lock")));
    EXPECT_EQ(EmptyStateView(std::nullopt, std::nullopt, QString(), QString()).iconResource(), question);
    EXPECT_EQ(EmptyStateView(QStringLiteral("no.such.symbol"), std::nullopt, QString(), QString()).iconResource(), question);
}

TEST(SharedViews, PlaceholderTextsInBothLanguages)
{
    {
        // The inner block ends the German scope before the English one begins. The view is
        // declared after the scope and is therefore destroyed first, so it lives under German from
        // start to end.
        LanguageScope de("de");
        std::unique_ptr<EmptyStateView> loading(makePlaceholderView(AppSection::duplicates, true));
        EXPECT_EQ(loading->titleText(), QStringLiteral("Wird geladen …"));
        EXPECT_TRUE(loading->subtitleText().isEmpty());
        EXPECT_EQ(loading->iconResource(), IconTable::resourcePath(DKIcon::duplicate));
    }
    LanguageScope en("en");
    // With loading false the section gets a title and an explaining subtitle; with true, as above,
    // the subtitle stays empty.
    std::unique_ptr<EmptyStateView> empty(makePlaceholderView(AppSection::junk, false));
    EXPECT_EQ(empty->titleText(), QStringLiteral("No results yet"));
    EXPECT_FALSE(empty->subtitleText().isEmpty());
}

TEST(SharedViews, ReportPartsTranslateLabelsButNeverValuesOrTitles)
{
    LanguageScope en("en");
    // The value is itself a translation key on purpose. Were it passed through the translation
    // like the label, it would come out as a word and not as the raw "detail.size".
    const DetailFactRow row(QStringLiteral("detail.version"), QStringLiteral("detail.size"));
    EXPECT_EQ(row.labelText(), QStringLiteral("Version"));
    EXPECT_EQ(row.valueText(), QStringLiteral("detail.size"));
    // The same trick for the title: "risk.level.low" has the form of a key and must appear
    // unchanged. Without a URL the header offers no path actions.
    const DetailReportHeader header(QStringLiteral("risk.level.low"), QStringLiteral("x"), DKIcon::apps, std::nullopt);
    EXPECT_FALSE(header.hasPathActions());
    EXPECT_FALSE(header.findChildren<QLabel*>().isEmpty());
    // Depends on the title being the first QLabel that findChildren returns, so a label created
    // ahead of it in the header would break this check, not the rule behind it.
    EXPECT_EQ(header.findChildren<QLabel*>().first()->text(), QStringLiteral("risk.level.low"));
    const DetailReportHeader withURL(QStringLiteral("App"), QStringLiteral("x"), DKIcon::apps,
                                     QUrl::fromLocalFile(QStringLiteral("/opt/App")));
    EXPECT_TRUE(withURL.hasPathActions());

    // A button needs both its title and its action; no subtitle, no line.
    const DetailReportStateView titleOnly(DetailReportState::empty, QStringLiteral("detail.unavailable.title"), std::nullopt,
                                          QStringLiteral("details.show"), {});
    EXPECT_EQ(titleOnly.actionButton(), nullptr);
    EXPECT_EQ(titleOnly.subtitleLabel(), nullptr);
    EXPECT_EQ(titleOnly.titleText(), QStringLiteral("No longer available"));
    // The opposite half: an action without a title gives no button either.
    const DetailReportStateView actionOnly(DetailReportState::error, QStringLiteral("t"), QStringLiteral("s"), std::nullopt, [] {});
    EXPECT_EQ(actionOnly.actionButton(), nullptr);
    int pressed = 0;
    // A missing subtitle does not keep the button away. The action captures the counter by
    // reference, so the counter has to be declared before the view and outlive it.
    const DetailReportStateView both(DetailReportState::loading, QStringLiteral("t"), std::nullopt, QStringLiteral("details.show"),
                                     [&] { ++pressed; });
    // ASSERT rather than EXPECT, since the click on the next line would go through a null pointer.
    ASSERT_NE(both.actionButton(), nullptr);
    both.actionButton()->click();
    EXPECT_EQ(pressed, 1);

    // The dot shows its level by colour alone, so the accessible name has to say it in words.
    const RiskDot high(RiskLevel::high);
    EXPECT_EQ(high.color(), Design::color(R::danger));
    EXPECT_EQ(high.accessibleName(), QStringLiteral("High risk"));
}

TEST(PathActions, CopyPutsThePathOnTheClipboardAndRevealTakesTheURL)
{
    QUrl revealed;
    // The revealer is a static hook that receives the URL in place of a real file manager. It
    // captures a local by reference and must be taken out again before this test returns, which
    // the setRevealer({}) below does.
    PathActions::setRevealer([&](const QUrl& u) {
        revealed = u;
        return true;
    });
    // Spaces and a non-ASCII letter show that the clipboard gets the plain path and no
    // percent-encoded form of it.
    const QString path = QStringLiteral("/tmp/Ordner mit Leerzeichen/ä.txt");
    // Points to another place than the path, so the check can tell which of the two a reveal uses:
    // the URL if one was given, otherwise one made from the path.
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/tmp/other"));
    PathActions actions(path, url);
    actions.revealChip()->click();
    EXPECT_EQ(revealed, url);
    PathActions pathOnly(path);
    pathOnly.reveal();
    EXPECT_EQ(revealed, QUrl::fromLocalFile(path));
    PathActions::setRevealer({});

    EXPECT_FALSE(actions.isShowingCopied());
    actions.copyChip()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), path);
    EXPECT_TRUE(actions.isShowingCopied());
    EXPECT_EQ(actions.copyChip()->symbol(), QStringLiteral("checkmark"));
    EXPECT_TRUE(actions.copyChip()->isHighlighted());
    // A second copy does not extend the first confirmation.
    QTest::qWait(900);
    // The first copy is about 900 ms old here and about 1700 ms old at the checks below. Had this
    // call restarted the confirmation, it would be only about 800 ms old by then. The waits and
    // the length of the confirmation belong together: change one and the other needs a look.
    actions.copy();
    QTest::qWait(800);
    EXPECT_FALSE(actions.isShowingCopied());
    EXPECT_EQ(actions.copyChip()->symbol(), QStringLiteral("doc.on.doc"));
    EXPECT_FALSE(actions.copyChip()->isHighlighted());
}

TEST(PathActions, MiddleTruncationKeepsBothEndsAndTheChipsVisible)
{
    const QString path = QStringLiteral("/home/anna/Projekte/ein/sehr/langer/Pfad/der/nicht/passt/Ende.txt");
    PathLabel label(path, Typography::brandMono(10), Qt::ElideMiddle);
    // Far too narrow for the path, which forces the shortening; the chips need their share of the
    // 220 pixels as well.
    label.resize(220, 30);
    label.show();
    // Lets the pending show and layout events run, so that the shortened text and the chip
    // geometry are those of the new size.
    QCoreApplication::processEvents();
    const QString shown = label.displayedText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("/home"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("Ende.txt"))) << shown.toStdString();
    EXPECT_LT(shown.size(), path.size());
    const QRect chips = label.actions()->geometry();
    EXPECT_LE(chips.right(), label.width());
    // Staying inside the label is not enough: the chips must also keep their full preferred width,
    // so the text alone gives way.
    EXPECT_EQ(chips.width(), label.actions()->sizeHint().width());
}

// Names and paths come from disk: a tool tip shows them as they stand, never as markup (Qt takes
// a tip that looks like markup for rich text and would load the images it names).
TEST(ToolTips, NamesThatLookLikeMarkupAreShownAsText)
{
    // Tags, a quoted attribute and an ampersand together: each is lost or altered if the text is
    // read as markup without being escaped.
    const QString name = QStringLiteral("<img src=\"cover.png\"><b>Fotos</b> & Co");
    // Follows Qt's own choice for tool tips: text that looks like rich text is parsed as HTML,
    // anything else is taken literally. The result is what a user would read, so an escaped name
    // must come back character for character, while a raw one loses its tags.
    const auto shown = [](const QString& tip) {
        if (!Qt::mightBeRichText(tip))
            return tip;
        QTextDocument doc;
        doc.setHtml(tip);
        return doc.toPlainText();
    };
    BannerStrip banner;
    banner.setText(name);
    // With an empty tip the banner falls back to its own text, which is why the case below expects
    // the name.
    banner.setTextToolTip({});
    PathChip chip;
    chip.setLook(QStringLiteral("folder"), name, Qt::black);
    const QString path = QStringLiteral("/home/anna/") + name;
    BannerStrip bannerWithPath;
    // Here the tip is set and the text is not, so the path can only come from the tip.
    bannerWithPath.setTextToolTip(path);
    struct Case {
        const char* what;
        QString tip;
        QString expected;
    };
    // The last case guards the other side: a harmless name must pass through plainToolTip
    // unchanged.
    const std::vector<Case> cases = {
        {"elided label", ElidedLabel(name, Qt::ElideMiddle, Qt::black).toolTip(), name},
        {"clamped label", LineClampLabel(name, 2, Qt::black).toolTip(), name},
        {"path chip", chip.toolTip(), name},
        {"banner line", banner.textToolTip(), name},
        {"banner path", bannerWithPath.textToolTip(), path},
        {"plain name stays as it is", UiText::plainToolTip(QStringLiteral("Fotos 2021")), QStringLiteral("Fotos 2021")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown(c.tip), c.expected) << c.what;
}

TEST(BannerModels, CacheAgeIsWholeMinutesAndNeverNegativeOrUndefined)
{
    LanguageScope de("de");
    const Date now = Date::fromSecondsSinceReference(1e9);
    struct Case { double secondsAgo; qint64 minutes; };
    // Minutes are cut off, not rounded: 59 * 60 + 59 = 3599 seconds are 59 minutes, and 59.9
    // seconds are 0. Negative values mean a cache date later than now, as after a clock change,
    // and count as 0.
    const Case cases[] = {{59 * 60 + 59, 59}, {60 * 60, 60}, {-30, 0}, {-1e12, 0}, {59.9, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(BannerModels::cacheAgeMinutes(Date::fromSecondsSinceReference(now.secondsSinceReferenceDate() - c.secondsAgo), now),
                  c.minutes) << c.secondsAgo;
    // NaN fails every ordered comparison, so a plain "below zero" test would let it through; it
    // has to end as 0 too.
    EXPECT_EQ(BannerModels::cacheAgeMinutes(Date::fromSecondsSinceReference(std::nan("")), now), 0);
    // About 1e300 seconds are far more minutes than a qint64 can hold. Converting such a double is
    // undefined in C++, so the limit has to be applied before the conversion.
    EXPECT_EQ(BannerModels::cacheAgeMinutes(Date::fromSecondsSinceReference(-1e300), now), std::numeric_limits<qint64>::max());
    EXPECT_EQ(BannerModels::cacheBannerText(Date::fromSecondsSinceReference(1e9 - 59 * 60), now),
              QStringLiteral("Gespeicherte Ergebnisse von vor 59 Minuten · Es werden gespeicherte Ergebnisse angezeigt"));
    // From 60 minutes on the text changes to hours, here with the singular form; the case above is
    // the last full minute before that.
    EXPECT_EQ(BannerModels::cacheBannerText(Date::fromSecondsSinceReference(1e9 - 60 * 60), now),
              QStringLiteral("Gespeicherte Ergebnisse von vor 1 Stunde · Es werden gespeicherte Ergebnisse angezeigt"));
    // Without a date the age part is empty, but the separator and the second part stay.
    EXPECT_EQ(BannerModels::cacheBannerText(std::nullopt, now), QStringLiteral(" · Es werden gespeicherte Ergebnisse angezeigt"));
    EXPECT_EQ(BannerModels::trashBannerText(1), QStringLiteral("Im Papierkorb: 1 Byte"));
}

TEST(BannerModels, SkippedFoldersCountOrderAndTone)
{
    LanguageScope en("en");
    const auto issue = [](SkipReason r) {
        SkippedDirectory d;
        d.id = QUuid::createUuid();
        d.url = QUrl::fromLocalFile(QStringLiteral("/x"));
        d.reason = r;
        return d;
    };
    // Three entries lack permission and two are unavailable, mixed and starting with an
    // unavailable one. The permission line must still come first below, so the order of the input
    // does not decide the order of the lines.
    std::vector<SkippedDirectory> issues{issue(SkipReason::fileUnavailable), issue(SkipReason::permissionDenied),
                                         issue(SkipReason::permissionDenied), issue(SkipReason::fileUnavailable),
                                         issue(SkipReason::permissionDenied)};
    const auto banner = BannerModels::skippedBanner(issues);
    EXPECT_EQ(banner.visibleCount, 5);
    EXPECT_EQ(banner.permissionCount, 3);
    EXPECT_EQ(banner.tone, DKBadgeTone::warning);
    EXPECT_EQ(banner.icon, DKIcon::alert);
    EXPECT_EQ(banner.text, QStringLiteral("5 folders skipped, 3 of them without permission"));
    const auto lines = BannerModels::reasonLines(issues);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].reason, SkipReason::permissionDenied);
    EXPECT_EQ(lines[0].count, 3);
    EXPECT_EQ(lines[1].reason, SkipReason::fileUnavailable);
    EXPECT_EQ(lines[1].count, 2);
    // Without any permission problem the banner steps down from warning and alert to accent and
    // info.
    const auto unavailableOnly = BannerModels::skippedBanner({issue(SkipReason::fileUnavailable)});
    EXPECT_EQ(unavailableOnly.tone, DKBadgeTone::accent);
    EXPECT_EQ(unavailableOnly.icon, DKIcon::info);
    // These two reasons produce no line, so the list can be empty although folders were skipped.
    EXPECT_TRUE(BannerModels::reasonLines({issue(SkipReason::systemProtected), issue(SkipReason::missing)}).empty());

    SkippedDirectory coded = issue(SkipReason::unknown);
    coded.errorDomain = QStringLiteral("NSCocoaErrorDomain");
    coded.errorCode = -257;
    EXPECT_EQ(BannerModels::errorCodeLine(coded), QStringLiteral("NSCocoaErrorDomain -257"));
    // The POSIX code is added after the domain and its code, and does not replace them.
    coded.posixCode = 1;
    EXPECT_EQ(BannerModels::errorCodeLine(coded), QStringLiteral("NSCocoaErrorDomain -257 · POSIX 1"));
    // A real newline and tab become the visible two-character forms \n and \t, so an odd folder
    // name cannot break the line it is shown in.
    EXPECT_EQ(BannerModels::visiblePath(QStringLiteral("/a\nb\tc")), QStringLiteral("/a\\nb\\tc"));
}

TEST(AnimatedGlyph, ReducedMotionNeverStartsTheTimer)
{
    // The flag is process-wide and is cleared again after the block, when the glyph that was
    // created under it is already gone.
    Design::setReduceMotion(true);
    {
        DrovenkelAnimatedGlyph glyph(Qt::black, 50, true);
        glyph.show();
        EXPECT_FALSE(glyph.isAnimating());
        EXPECT_EQ(glyph.size(), QSize(50, 50));
    }
    Design::setReduceMotion(false);
    DrovenkelAnimatedGlyph glyph(Qt::black, 50, false);
    glyph.show();
    // Being shown is not enough, the timer also waits for an active window; hence the ASSERT
    // before the state is read.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&glyph));
    EXPECT_TRUE(glyph.isAnimating());
    glyph.hide();
    EXPECT_FALSE(glyph.isAnimating());
}

// The start screen is left open for hours: the emblem moves a few times a second, and only
// while its window is in front.
TEST(AnimatedGlyph, RunsSlowlyOnlyWhileItsWindowIsShownAndActive)
{
    Design::setReduceMotion(false);
    QWidget window;
    window.resize(200, 200);
    // Owned by the window through its parent, so it is not deleted here.
    auto* glyph = new DrovenkelAnimatedGlyph(Qt::black, 72, true, &window);
    QWidget other;
    other.resize(100, 100);
    // Activation is granted by the window system and arrives later, so the helper waits for it and
    // reports whether it came.
    const auto bringToFront = [](QWidget& w) {
        w.show();
        w.raise();
        w.activateWindow();
        return QTest::qWaitForWindowActive(&w);
    };
    ASSERT_TRUE(bringToFront(window));
    EXPECT_TRUE(glyph->isAnimating());
    EXPECT_EQ(glyph->frameInterval(), DrovenkelAnimatedGlyph::kFrameIntervalMs);
    // At least 80 ms between frames means at most 1000 / 80 = 12.5 frames a second; a shorter
    // constant fails here even though it would pass the line above.
    EXPECT_GE(glyph->frameInterval(), 80);

    struct Step {
        const char* name;
        std::function<bool()> act;
        bool animating;
    };
    // The steps form one sequence: each starts from the state its predecessor left, such as
    // "restored" after "the window minimised". They cannot be reordered or run singly.
    const std::vector<Step> steps{
        {"another window in front", [&] { return bringToFront(other); }, false},
        {"back in front", [&] { return bringToFront(window); }, true},
        {"the glyph's screen hidden", [&] { glyph->hide(); return true; }, false},
        {"shown again", [&] { glyph->show(); return true; }, true},
        {"the window minimised", [&] {
             window.showMinimized();
             return QTest::qWaitFor([&] { return window.isMinimized(); });
         }, false},
        {"restored", [&] {
             window.showNormal();
             return bringToFront(window);
         }, true},
        {"the window hidden", [&] { window.hide(); return true; }, false},
    };
    for (const Step& step : steps) {
        // Stops at a step that could not be carried out, because the later ones would start from
        // the wrong state.
        ASSERT_TRUE(step.act()) << step.name;
        // Delivers the pending hide, show and activation events that switch the timer before its
        // state is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(glyph->isAnimating(), step.animating) << step.name;
    }
}
