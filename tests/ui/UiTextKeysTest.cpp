#include "UiTestSupport.h"
#include "l10n/L10n.h"
#include "state/AppStateTestSupport.h"
#include "state/HubID.h"
#include "ui/design/LabelHelpers.h"
#include "ui/design/UiText.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/ScreenRegistry.h"
#include "ui/shell/SidebarModel.h"

#include <QFile>
#include <QSet>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

bool hasText(const L10nBundle& b, const QString& key)
{
    return b.text(key) || (b.text(L10n::pluralKey(key, 1)) && b.text(L10n::pluralKey(key, 2)));
}

// Every text of a language's table, so a text already translated and looked up once more
// (as the placeholder does) is not taken for a missing key.
QSet<QString> tableTexts(const QString& language)
{
    QSet<QString> texts;
    const L10nBundle b = L10n::bundle(QLocale(language));
    for (const QString& path : L10n::tableFiles(language)) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const StringsTable t = StringsTable::parse(f.readAll());
        for (auto it = t.entries().begin(); it != t.entries().end(); ++it)
            texts.insert(it.value());
    }
    return texts;
}

} // namespace

// The keys the screens build from enumerations have texts in both tables.
TEST(UiTextKeys, KeysBuiltFromEnumerationsHaveTexts)
{
    QStringList keys;
    for (const AppSection s : allCases<AppSection>())
        keys << rawValue(s);
    for (const HubID h : allCases<HubID>())
        keys << hubTitleKey(h);
    for (const RiskLevel r : allCases<RiskLevel>())
        keys << localizationKey(r);
    for (const auto r : {KnowledgeRecoverability::regenerates, KnowledgeRecoverability::redownloadable,
                         KnowledgeRecoverability::restorable, KnowledgeRecoverability::userOwned, KnowledgeRecoverability::unknown})
        keys << localizationKey(r);
    for (const auto c : {KnowledgeConfidence::verified, KnowledgeConfidence::strong, KnowledgeConfidence::heuristic,
                         KnowledgeConfidence::unknown})
        keys << localizationKey(c);
    using K = ScanPhase::Kind;
    for (const K k : {K::idle, K::scanning, K::mapping, K::analyzing, K::cancelling, K::complete}) {
        keys << ScanPhase(k).description();
        keys << SidebarModel::scanButton(k, k != K::idle && k != K::complete, k == K::complete).titleKey;
    }
    keys << QStringLiteral("cleanup.outcome.moved") << QStringLiteral("cleanup.outcome.failed") << QStringLiteral("scan.progress.files");
    for (const char* language : {"de", "en"}) {
        const L10nBundle b = L10n::bundle(QLocale(QString::fromLatin1(language)));
        for (const QString& k : keys)
            EXPECT_TRUE(hasText(b, k)) << language << " lacks " << k.toStdString();
    }
}

// Every picture of the screenshot program, in both languages, and every section of the window:
// no key the program looks up on the way is missing from the table.
TEST(UiTextKeys, NoScreenLooksUpAKeyWithoutText)
{
    ScreenRegistry::registerBuiltScreens();
    for (const char* language : {"de", "en"}) {
        const QSet<QString> texts = tableTexts(QString::fromLatin1(language));
        QSet<QString> missing;
        UiText::setMissingKeyObserver([&](const QString& key) {
            if (!texts.contains(key))
                missing.insert(key);
        });
        for (const auto& shot : ScreenRegistry::screenshots()) {
            StateFixture f;
            f.defaults->setString(QStringLiteral("drovenkel.language"), QString::fromLatin1(language));
            f.defaults->setBool(QStringLiteral("drovenkel.onboardingComplete"), true);
            AppState& s = f.make();
            shot.fixture(s);
            if (shot.target)
                s.navigate(*shot.target, NavigationSource::programmatic);
            MainWindow window(s);
            if (shot.gallery) {
                QWidget host;
                auto* layout = new QVBoxLayout(&host);
                layout->addWidget(shot.gallery(s, &host));
                host.resize(MainWindow::kDefaultSize);
                host.grab();
            } else {
                window.grab();
                for (const AppSection section : allCases<AppSection>())
                    s.navigate(NavigationTarget::fromSection(section), NavigationSource::sidebar);
            }
        }
        UiText::setMissingKeyObserver({});
        QStringList list(missing.begin(), missing.end());
        list.sort();
        EXPECT_TRUE(list.isEmpty()) << language << ": " << list.join(QStringLiteral(", ")).toStdString();
    }
    QLocale::setDefault(QLocale::c());
}
