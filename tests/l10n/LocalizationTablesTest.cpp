/*
 * Checks the shipped German and English tables, not samples made for the test. load merges all
 * files of a language into one table, and the tests then compare the two tables with each other,
 * with the keys that the core types hand out, and with the rule that German says "du". The last
 * test also reads the German texts of the knowledge packs. Most failures name the key or pack
 * concerned, so a wrong entry can be found from the output.
 */
#include "core/AppIdentityEnums.h"
#include "core/ObservedFolder.h"
#include "core/OnboardingStep.h"
#include "core/ScanCoverage.h"
#include "core/ScanSchedule.h"
#include "knowledge/ExplainQuestionKeys.h"
#include "l10n/L10n.h"
#include "l10n/StringsTable.h"
#include "l10n/GermanAddress.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace drovenkel;

namespace {

// Both languages as the program reads them: all table files of the language as one table.
StringsTable load(const char* language)
{
    const QStringList files = L10n::tableFiles(QLatin1String(language));
    // An empty file list would give an empty table, and checks that loop over its entries would
    // then pass without testing anything.
    EXPECT_FALSE(files.isEmpty()) << language;
    StringsTable table;
    for (const QString& path : files) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        // The path is passed along so that a problem names its file. Merging also brings out keys
        // that two files of one language share.
        table.merge(StringsTable::parse(f.readAll()), path);
    }
    return table;
}

// The placeholder kinds of a pattern in order: integer or text, "%%" excluded.
QStringList placeholders(const QString& pattern)
{
    // Group 1 is the position, if there is one, and group 2 the kind. "%%" has to be matched too,
    // although it is skipped below: otherwise the second sign in "%%d" would be read as the start
    // of a placeholder.
    static const QRegularExpression re(QStringLiteral("%(?:(\\d+)\\$)?(?:ll|l)?([@di%])"));
    QStringList kinds;
    auto it = re.globalMatch(pattern);
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.captured(2) == QLatin1String("%"))
            continue;
        // The position stays in the result, so "%2$@ %1$lld" gives "2$text" and "1$int", while a
        // plain "%lld" gives "int". Length prefixes are dropped, which makes %d and %lld equal.
        kinds << (m.captured(1).isEmpty() ? QString() : m.captured(1) + QLatin1Char('$'))
                     + (m.captured(2) == QLatin1String("@") ? QStringLiteral("text") : QStringLiteral("int"));
    }
    return kinds;
}

} // namespace

TEST(LocalizationTables, BothParseCleanlyAndHaveTheSameKeys)
{
    const StringsTable de = load("de");
    const StringsTable en = load("en");
    EXPECT_TRUE(de.problems().isEmpty()) << de.problems().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(en.problems().isEmpty()) << en.problems().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(de.duplicateKeys().isEmpty());
    EXPECT_TRUE(en.duplicateKeys().isEmpty());
    // Both directions are needed, since a key found in only one table shows up in only one of the
    // two loops.
    for (auto it = de.entries().begin(); it != de.entries().end(); ++it)
        EXPECT_TRUE(en.entries().contains(it.key())) << "missing in en: " << it.key().toStdString();
    for (auto it = en.entries().begin(); it != en.entries().end(); ++it)
        EXPECT_TRUE(de.entries().contains(it.key())) << "missing in de: " << it.key().toStdString();
}

// An argument is filled in by place, so a translation that drops, swaps or retypes a placeholder
// without a position would show the wrong value.
TEST(LocalizationTables, TranslationsKeepThePlaceholders)
{
    const StringsTable de = load("de");
    const StringsTable en = load("en");
    for (auto it = de.entries().begin(); it != de.entries().end(); ++it) {
        const QStringList german = placeholders(it.value());
        // A key missing in English is compared with the German text itself and passes here; the
        // test of equal keys reports it.
        EXPECT_EQ(placeholders(en.text(it.key()).value_or(it.value())), german) << it.key().toStdString();
        // A German sentence that is its own key must keep the key's placeholders.
        if (!it.key().contains(QLatin1Char('.')) || it.key().contains(QLatin1Char(' '))) {
            // Keys with dots and no space, such as "cache.age.minutes", are mere names and are
            // left out. "%lld Pakete" has no dot and is checked.
            EXPECT_EQ(placeholders(it.key()), german) << it.key().toStdString();
        }
    }
}

// Collects keys from the types that produce them and from a written list, then looks for each one
// in both tables.
TEST(LocalizationTables, KeysOfTheCoreAreTranslated)
{
    const StringsTable de = load("de");
    const StringsTable en = load("en");
    QStringList keys;
    for (const char* k : ExplainQuestionKeys::all)
        keys << QString::fromUtf8(k);
    // The argument only carries its enum type into the lambda; its value is never used. allCases
    // supplies the values, so a new one needs its text in both languages.
    const auto addKeysOf = [&keys](auto sample) {
        for (const auto c : allCases<decltype(sample)>())
            keys << localizationKey(c);
    };
    addKeysOf(CoverageConfidence{});
    addKeysOf(ScannerScope{});
    addKeysOf(ScanScheduleInterval{});
    addKeysOf(ScanSkipReason{});
    addKeysOf(FolderScanInterval{});
    addKeysOf(FolderAccessState{});
    addKeysOf(AppDataAssociationQuality{});
    keys << QStringLiteral("settings.bgScan.lastSkip");
    for (const auto& step : OnboardingStep::steps()) {
        keys << step.title << step.subtitle;
        // The footnote is optional, so it is added only when the step has one.
        if (step.footnote)
            keys << *step.footnote;
        for (const auto& b : step.bullets)
            keys << b.text;
    }
    for (const char* k : {"bytecount.zero", "bytecount.byte", "bytecount.bytes", "vm.size.zero", "menubar.insights",
                          "scan.skipped.summary", "overview.storage.pct", "overview.top_recs.subtitle",
                          "top.files.subtitle", "dev.selection.summary", "dev.node.selection.summary",
                          "apps.footprint.total", "updates.up.to.date", "updates.update.available", "browser.data.size",
                          "cache.age.minutes", "cache.age.hours", "cache.age.days", "cache.banner.age",
                          "cleanup.history.total.freed", "cleanup.history.total.moved", "cleanup.history.total.movedHint", "duplicate.group.wasted", "search.error.invalidRegex",
                          "apfs.snapshot.meta", "hotspot.rate", "forecast.unavailable.toofew",
                          "forecast.unavailable.period", "personalinsights.delta", "personalinsights.dailyrate",
                          "personalinsights.evidence", "similarimages.progress.analyzing", "accessibility.info.label",
                          "accessibility.info.for.label", "dev.accounting.summary", "dev.accounting.shared",
                          "scan.skipped.reason.system", "scan.skipped.reason.permission", "scan.skipped.reason.cloud",
                          "scan.skipped.reason.unavailable", "scan.skipped.reason.missing", "scan.skipped.reason.unknown",
                          "%lld Festplatten · %lld Snapshots", "Zuletzt gestartet: %@", "Übergeordnet: %@",
                          "Zuletzt analysiert: %@", "Objekt", "Objekte", "cleanup.trash.confirm",
                          "%lld %@, %@ – in Papierkorb verschieben", "%lld von %lld Dateien", "%@ verschwendet",
                          "%lld Pakete", "%lld Abhängigkeiten"})
        keys << QString::fromUtf8(k);
    // A count text has its two forms instead of a single text.
    const auto hasText = [](const StringsTable& t, const QString& k) {
        // The counts 1 and 2 stand for the two forms, and a key with only one of them counts as
        // missing.
        return t.entries().contains(k)
               || (t.entries().contains(L10n::pluralKey(k, 1)) && t.entries().contains(L10n::pluralKey(k, 2)));
    };
    // The evidence sentence takes its two inflected counts from these keys, apart from the
    // sentence itself.
    keys << QStringLiteral("personalinsights.evidence.snapshots") << QStringLiteral("personalinsights.evidence.days");
    for (const auto& k : keys) {
        EXPECT_TRUE(hasText(de, k)) << "de lacks " << k.toStdString();
        EXPECT_TRUE(hasText(en, k)) << "en lacks " << k.toStdString();
    }
}

// The samples come first, because a search that found nothing would let every table pass.
TEST(LocalizationTables, GermanSpeaksToTheUserAsDu)
{
    // The check itself: the formal address inside a sentence is found, the pronoun at a
    // sentence's start is not.
    EXPECT_EQ(drovenkel::testing::formalAddressIn(QStringLiteral("Liegt im Papierkorb. Leeren Sie ihn.")).size(), 1);
    EXPECT_EQ(drovenkel::testing::formalAddressIn(QStringLiteral("jeder Version (nach Ihrer Wahl)")).size(), 1);
    EXPECT_EQ(drovenkel::testing::formalAddressIn(QStringLiteral("nur auf Ihre\nAnweisung")).size(), 1);
    EXPECT_TRUE(drovenkel::testing::formalAddressIn(QStringLiteral("Diese Ordner fehlen. Ihr Inhalt fehlt auch: Sie bleiben.")).isEmpty());

    const StringsTable de = load("de");
    for (auto it = de.entries().begin(); it != de.entries().end(); ++it)
        EXPECT_TRUE(drovenkel::testing::formalAddressIn(it.value()).isEmpty())
            << it.key().toStdString() << ": " << drovenkel::testing::formalAddressIn(it.value()).join(QStringLiteral(" | ")).toStdString();

    // The knowledge base's explanations are German texts of the program too.
    const QDir packs(QStringLiteral(DROVENKEL_SOURCE_DIR "/resources/KnowledgePacks"));
    // Packs without a German file are skipped, so the number read is counted. If it stayed 0, for
    // instance because the directory was not found, the loop would have checked nothing.
    int read = 0;
    for (const QString& pack : packs.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(packs.filePath(pack + QStringLiteral("/locales/de.json")));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        ++read;
        // Broken JSON or a missing "strings" object ends up as an empty object here, which the
        // next check turns into a failure.
        const QJsonObject strings = QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("strings")).toObject();
        EXPECT_FALSE(strings.isEmpty()) << pack.toStdString();
        for (auto it = strings.begin(); it != strings.end(); ++it)
            EXPECT_TRUE(drovenkel::testing::formalAddressIn(it.value().toString()).isEmpty()) << pack.toStdString() << " " << it.key().toStdString();
    }
    EXPECT_GT(read, 0);
}
