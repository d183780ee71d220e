#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace drovenkel;

TEST(SettingsStore, TypedValuesSurviveARestart)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    {
        SettingsStore s(path);
        s.setBool(QStringLiteral("drovenkel.menuBar"), true);
        s.setInteger(QStringLiteral("drovenkel.count"), 9007199254740993LL);
        s.setDouble(QStringLiteral("drovenkel.ratio"), 0.25);
        s.setString(QStringLiteral("drovenkel.language"), QStringLiteral("de"));
        s.setData(QStringLiteral("drovenkel.blob"), QByteArray("\x00\x01\xff", 3));
        s.setStringList(QStringLiteral("drovenkel.exclusionList"), {QStringLiteral("/a"), QStringLiteral("/b")});
        s.setStringMap(QStringLiteral("drovenkel.map"), {{QStringLiteral("k"), QStringLiteral("v")}});
    }
    SettingsStore s(path);
    EXPECT_EQ(s.boolValue(QStringLiteral("drovenkel.menuBar")), true);
    EXPECT_EQ(s.integerValue(QStringLiteral("drovenkel.count")), 9007199254740993LL);
    EXPECT_EQ(s.doubleValue(QStringLiteral("drovenkel.ratio")), 0.25);
    EXPECT_EQ(s.stringValue(QStringLiteral("drovenkel.language")), QStringLiteral("de"));
    EXPECT_EQ(s.dataValue(QStringLiteral("drovenkel.blob")), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(s.stringListValue(QStringLiteral("drovenkel.exclusionList"))->size(), 2);
    EXPECT_EQ(s.stringMapValue(QStringLiteral("drovenkel.map"))->value(QStringLiteral("k")), QStringLiteral("v"));
}

TEST(SettingsStore, WrongTypesReadAsAbsent)
{
    SettingsStore s{QString()};
    s.setString(QStringLiteral("k"), QStringLiteral("hello"));
    EXPECT_FALSE(s.dataValue(QStringLiteral("k")));
    EXPECT_FALSE(s.integerValue(QStringLiteral("k")));
    EXPECT_FALSE(s.boolValue(QStringLiteral("k")));
    EXPECT_FALSE(s.stringListValue(QStringLiteral("k")));
    EXPECT_FALSE(s.stringValue(QStringLiteral("missing")));
}

TEST(SettingsStore, UnreadableFileIsSetAsideNotOverwritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{ not json");
    f.close();
    SettingsStore s(path);
    s.setBool(QStringLiteral("x"), true);
    const auto entries = QDir(dir.path()).entryList(QDir::Files);
    ASSERT_EQ(entries.size(), 2);
    bool keptOld = false;
    for (const auto& e : entries) {
        if (e.startsWith(QStringLiteral("settings.json.unreadable-"))) {
            QFile old(dir.filePath(e));
            ASSERT_TRUE(old.open(QIODevice::ReadOnly));
            keptOld = old.readAll() == "{ not json";
        }
    }
    EXPECT_TRUE(keptOld);
}
