/*
 * Builds statuses directly and from child process outcomes, then asks for the title and reason of
 * each in German and English. A lookup that finds no text is recognised by getting the key itself
 * back. The kinds met on the way are collected, so the test also notices when its list no longer
 * covers the expected number.
 */
#include "l10n/SourceStatusText.h"
#include "platform/ChildProcess.h"

#include <gtest/gtest.h>
#include <set>

using namespace drovenkel;

// Every status a source can report reads as a sentence in both languages, never as a key.
TEST(SourceStatusText, EveryKindAndReasonHasItsText)
{
    using K = SourceStatus::Kind;
    const std::vector<SourceStatus> statuses{
        SourceStatus::available(),
        SourceStatus::notOnThisSystem(QStringLiteral("source.reason.folderMissing"), QStringLiteral("/Applications")),
        SourceStatus::notOnThisSystem(QStringLiteral("source.reason.fileMissing"), QStringLiteral("/x")),
        SourceStatus::notOnThisSystem(QStringLiteral("source.reason.macOnly")),
        SourceStatus::accessDenied(QStringLiteral("source.reason.folderUnreadable"), QStringLiteral("/x")),
        SourceStatus::accessDenied(QStringLiteral("source.reason.fileUnreadable"), QStringLiteral("/x")),
        ChildProcess::Outcome{}.sourceStatus(QStringLiteral("tool")),
        [] {
            // An outcome needs its fields set before it is turned into a status, so each variant
            // is built in a lambda called on the spot.
            ChildProcess::Outcome o;
            o.programMissing = true;
            return o.sourceStatus(QStringLiteral("tool"));
        }(),
        [] {
            ChildProcess::Outcome o;
            o.launched = true;
            o.timedOut = true;
            return o.sourceStatus(QStringLiteral("tool"));
        }(),
        [] {
            ChildProcess::Outcome o;
            o.launched = true;
            o.cancelled = true;
            return o.sourceStatus(QStringLiteral("tool"));
        }(),
        [] {
            // The program ran to its end but returned 1, unlike the outcomes above that were cut
            // short or never started.
            ChildProcess::Outcome o;
            o.launched = true;
            o.exitedNormally = true;
            o.exitCode = 1;
            return o.sourceStatus(QStringLiteral("tool"));
        }(),
    };
    std::set<K> kinds;
    for (const char* language : {"de", "en"}) {
        const QLocale locale{QLatin1String(language)};
        for (const SourceStatus& s : statuses) {
            kinds.insert(s.kind);
            const QString title = SourceStatusText::title(s, locale);
            EXPECT_NE(title, s.kindKey()) << language;
            EXPECT_FALSE(title.isEmpty());
            const QString reason = SourceStatusText::reason(s, locale);
            // A status without a reason key must give an empty text, and there is nothing further
            // to compare.
            if (s.reasonKey.isEmpty()) {
                EXPECT_TRUE(reason.isEmpty());
                continue;
            }
            EXPECT_NE(reason, s.reasonKey) << language;
            // `%@` marks where the detail goes; seeing it in the result means it was not filled
            // in.
            EXPECT_FALSE(reason.contains(QStringLiteral("%@"))) << reason.toStdString();
            if (!s.detail.isEmpty()) {
                EXPECT_TRUE(reason.contains(s.detail)) << reason.toStdString();
            }
        }
    }
    // Eleven statuses, each met in two languages, fall into six distinct kinds, since the set
    // drops repeats.
    EXPECT_EQ(kinds.size(), 6u);
    EXPECT_EQ(SourceStatusText::title(SourceStatus::notOnThisSystem(QStringLiteral("source.reason.macOnly")),
                                      QLocale(QStringLiteral("de"))),
              QStringLiteral("Auf diesem System nicht verfügbar"));
}
