/*
 * Checks that icons lead to images that draw something. There are two ways in: a DKIcon case goes
 * through IconTable::resourcePath, and a symbol name, a plain string, through the symbol table,
 * which answers with an optional path. The names to look up are gathered into one set from the
 * program's own tables and from the JSON knowledge packs. The last test checks the colour an icon
 * gets when it is made into a pixmap.
 */
#include "analysis/apps/PrivacyPermissions.h"
#include "core/Grades.h"
#include "core/OnboardingStep.h"
#include "scan/SourceMapper.h"
#include "state/AppSection.h"
#include "ui/design/IconTable.h"
#include "ui/design/Icons.h"
#include "core/JsonCoding.h"

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace drovenkel;

namespace {

// Every "iconID" the knowledge packs carry: screens pass them on as symbol names.
void collectIconIDs(const nlohmann::json& j, QSet<QString>& out)
{
    // Walks the tree depth first; a value that is neither object nor array ends the recursion. The
    // set merges an ID that several packs share.
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            // The type is checked first because get<std::string>() throws on a value that is not a
            // string.
            if (it.key() == "iconID" && it->is_string())
                out.insert(QString::fromStdString(it->get<std::string>()));
            collectIconIDs(*it, out);
        }
    } else if (j.is_array()) {
        for (const auto& v : j)
            collectIconIDs(v, out);
    }
}

} // namespace

TEST(IconTable, EveryDesignIconHasAnImageThatDraws)
{
    QSet<QString> paths;
    for (const DKIcon icon : allCases<DKIcon>()) {
        const QString path = IconTable::resourcePath(icon);
        EXPECT_TRUE(QFile::exists(path)) << rawValue(icon).toStdString();
        EXPECT_TRUE(Icons::rendersVisibly(path)) << rawValue(icon).toStdString();
        paths.insert(path);
    }
    // A case added to the enumeration or taken from it changes this count, so the number must be
    // changed along with it.
    EXPECT_EQ(allCases<DKIcon>().size(), 55u);
}

TEST(IconTable, SymbolTableIsSortedAndEveryEntryDraws)
{
    const auto table = IconTable::symbols();
    // Strictly less, by bytes: this rules out a symbol listed twice as well as a wrong order.
    for (size_t i = 1; i < table.size(); ++i)
        EXPECT_LT(qstrcmp(table[i - 1].symbol, table[i].symbol), 0) << table[i].symbol;
    for (const auto& e : table) {
        const auto path = IconTable::symbolResourcePath(QString::fromUtf8(e.symbol));
        // Stops the test on a missing path, since the next line dereferences the optional.
        ASSERT_TRUE(path) << e.symbol;
        EXPECT_TRUE(Icons::rendersVisibly(*path)) << e.symbol;
    }
    // A name the table lacks draws the question mark.
    EXPECT_FALSE(IconTable::symbolResourcePath(QStringLiteral("no.such.symbol")));
    EXPECT_EQ(IconTable::symbolResourcePathOrQuestionMark(QStringLiteral("no.such.symbol")),
              *IconTable::symbolResourcePath(QStringLiteral("questionmark.circle")));
}

// The symbol names the program's own tables hand to the screens all have an image, so no
// screen falls back to the question mark for a name it was given on purpose.
TEST(IconTable, SymbolNamesOfTheProgramsTablesAreAllMapped)
{
    QSet<QString> names;
    for (const AppSection s : allCases<AppSection>())
        names.insert(sectionSystemImage(s));
    for (const FileCategory c : allCases<FileCategory>())
        names.insert(systemImage(c));
    for (const AppPrivacyCategory c : allPrivacyCategories)
        names.insert(PrivacyCategories::systemImage(c));
    for (const auto& step : OnboardingStep::steps())
        names.insert(step.icon);
    for (const auto& m : SourceMapper::defaultMappings())
        names.insert(SourceMapper::sourceIcon(m.sourceID));
    QDirIterator packs(QStringLiteral(DROVENKEL_SOURCE_DIR "/resources/KnowledgePacks"), {QStringLiteral("*.json")},
                       QDir::Files, QDirIterator::Subdirectories);
    // Counted so that a wrong folder, which yields no files at all, fails the test instead of
    // passing it with fewer names.
    int packFiles = 0;
    while (packs.hasNext()) {
        QFile f(packs.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // With exceptions off, text that does not parse gives a discarded value, from which the
        // walk collects nothing.
        collectIconIDs(nlohmann::json::parse(f.readAll().toStdString(), nullptr, false), names);
        ++packFiles;
    }
    EXPECT_GT(packFiles, 0);
    names.insert(QStringLiteral("questionmark.circle"));
    for (const QString& n : names)
        EXPECT_TRUE(IconTable::symbolResourcePath(n)) << "no image for the symbol " << n.toStdString();
}

TEST(IconTable, IconsAreTintedAtPaint)
{
    const QString path = IconTable::resourcePath(DKIcon::trash);
    for (const QColor color : {QColor(0xBF3036), QColor(0x82A6FF)}) {
        const QImage image = Icons::pixmap(path, QSize(24, 24), color).toImage();
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb px = image.pixel(x, y);
                // Only fully opaque pixels are compared: at the soft edges, premultiplied alpha
                // rounds the colour.
                if (qAlpha(px) == 255) {
                    ++opaque;
                    EXPECT_EQ(QColor(px).rgb(), color.rgb());
                }
            }
        // Without this an empty image would pass, as the loop would have compared nothing.
        EXPECT_GT(opaque, 10);
    }
}
