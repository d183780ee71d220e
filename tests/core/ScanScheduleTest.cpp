#include "core/ScanSchedule.h"
#include "platform/SettingsStore.h"
#include "core/JsonCoding.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace drovenkel;

namespace {
Date at(const char* iso) { return *Date::fromIso8601(QString::fromLatin1(iso)); }
}

TEST(ScanSchedule, NextDueDate)
{
    const Date now = at("2026-03-01T12:00:00Z");
    const Date jan1 = at("2026-01-01T00:00:00Z");
    const Date feb1 = at("2026-02-01T00:00:00Z");
    struct Case {
        const char* name;
        ScanSchedule schedule;
        std::optional<Date> expected;
    };
    const Case cases[] = {
        {"disabled, whatever its dates", {false, ScanScheduleInterval::daily, true, jan1, std::nullopt, feb1}, std::nullopt},
        {"no dates: now plus the interval", {true, ScanScheduleInterval::daily, true, std::nullopt, std::nullopt, std::nullopt},
         now.addingSeconds(86400)},
        {"weekly after the last background scan", {true, ScanScheduleInterval::weekly, true, jan1, std::nullopt, std::nullopt},
         at("2026-01-08T00:00:00Z")},
        {"biweekly after the last background scan", {true, ScanScheduleInterval::biweekly, true, jan1, std::nullopt, std::nullopt},
         at("2026-01-15T00:00:00Z")},
        {"last scan wins over a later scheduledSince", {true, ScanScheduleInterval::weekly, true, jan1, std::nullopt, feb1},
         at("2026-01-08T00:00:00Z")},
        {"scheduledSince without a scan", {true, ScanScheduleInterval::daily, false, std::nullopt, ScanSkipReason::onBattery, feb1},
         at("2026-02-02T00:00:00Z")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.schedule.nextDueDate(now), c.expected) << c.name;

    const ScanSchedule open{true, ScanScheduleInterval::daily, true, std::nullopt, std::nullopt, std::nullopt};
    EXPECT_DOUBLE_EQ(open.nextDueDate(now.addingSeconds(60))->secondsSince(*open.nextDueDate(now)), 60);
}

TEST(ScanSchedule, DefaultsKeysAndVocabulary)
{
    const ScanSchedule s;
    EXPECT_FALSE(s.isEnabled);
    EXPECT_EQ(s.interval, ScanScheduleInterval::weekly);
    EXPECT_TRUE(s.onlyOnPower);
    EXPECT_EQ(localizationKey(ScanSkipReason::noBookmark), QStringLiteral("scanskip.noBookmark"));
    EXPECT_EQ(localizationKey(ScanScheduleInterval::biweekly), QStringLiteral("schedule.interval.biweekly"));
    EXPECT_EQ(allCases<ScanScheduleInterval>(),
              (std::vector<ScanScheduleInterval>{ScanScheduleInterval::daily, ScanScheduleInterval::weekly, ScanScheduleInterval::biweekly}));
    EXPECT_FALSE(enumFromRaw<ScanSkipReason>(QStringLiteral("OnBattery")));
}

TEST(ScanSchedule, PreferenceValue)
{
    SettingsStore store{QString()};
    const QString key = QString::fromLatin1(kScanScheduleKey);
    EXPECT_EQ(loadScanSchedule(store), ScanSchedule());

    storeScanSchedule(store, ScanSchedule());
    EXPECT_EQ(Json::parse(store.dataValue(key)->toStdString()),
              Json::parse(R"({"isEnabled": false, "interval": "weekly", "onlyOnPower": true})"));

    const ScanSchedule full{true, ScanScheduleInterval::biweekly, false, Date(123.25), ScanSkipReason::windowActive, Date(99)};
    storeScanSchedule(store, full);
    const Json stored = Json::parse(store.dataValue(key)->toStdString());
    EXPECT_EQ(stored["lastBackgroundScanDate"], Json(123.25)); // seconds since 2001
    EXPECT_EQ(loadScanSchedule(store), full);

    // Documents that cannot be read give the default schedule, and no field survives.
    const char* unreadable[] = {
        R"({"isEnabled": true, "interval": "weekly"})",
        R"({"isEnabled": true, "interval": "monthly", "onlyOnPower": true})",
        R"({"isEnabled": true, "interval": "daily", "onlyOnPower": true, "lastSkipReason": "OnBattery"})",
        R"({"isEnabled": "yes", "interval": "daily", "onlyOnPower": true})",
        R"({"isEnabled": true, "interval": "daily", "onlyOnPower": true, "scheduledSince": "2026-01-01T00:00:00Z"})",
        R"([1, 2])",
        "not json",
    };
    for (const char* doc : unreadable) {
        store.setData(key, QByteArray(doc));
        EXPECT_EQ(loadScanSchedule(store), ScanSchedule()) << doc;
    }
    store.setData(key, QByteArray(R"({"isEnabled": true, "interval": "daily", "onlyOnPower": false, "lastSkipReason": null, "x": 1})"));
    EXPECT_EQ(loadScanSchedule(store), (ScanSchedule{true, ScanScheduleInterval::daily, false, {}, {}, {}}));
}

TEST(ScanSchedule, UnreadableValueIsSetAsideBeforeItIsReplaced)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    const QString key = QString::fromLatin1(kScanScheduleKey);
    const QByteArray broken(R"({"isEnabled": true, "interval": "fortnightly", "onlyOnPower": true})");
    SettingsStore store(path);
    store.setData(key, broken);
    EXPECT_EQ(loadScanSchedule(store), ScanSchedule());
    EXPECT_EQ(store.dataValue(key), broken); // reading changes nothing

    const ScanSchedule enabled{true, ScanScheduleInterval::daily, true, std::nullopt, std::nullopt, std::nullopt};
    storeScanSchedule(store, enabled);
    EXPECT_EQ(loadScanSchedule(store), enabled);

    // The old value is kept under a side key; a readable value is later replaced without one.
    const auto asideKeys = [&] {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const Json doc = Json::parse(f.readAll().toStdString());
        QStringList keys;
        for (auto it = doc.begin(); it != doc.end(); ++it)
            if (QString::fromStdString(it.key()).startsWith(key + QStringLiteral(".unreadable-")))
                keys << QString::fromStdString(it.key());
        return keys;
    };
    const QStringList aside = asideKeys();
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(store.dataValue(aside.front()), broken);
    storeScanSchedule(store, ScanSchedule());
    EXPECT_EQ(asideKeys().size(), 1);
}
