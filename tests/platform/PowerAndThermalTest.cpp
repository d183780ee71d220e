/*
 * Checks the power and temperature verdicts against made-up sysfs trees, so the results do not
 * depend on the machine running the tests. Each test holds a table of named cases that map entry
 * names to attribute texts. A loop writes each case into its own temporary directory through
 * sysfsTree, passes the result to the function under test and compares a single yes or no. The
 * helpers build attribute sets that differ only in what a case is about.
 */
#include "platform/PowerSupply.h"
#include "platform/ThermalZones.h"
#include "platform/SysfsTestTree.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

using namespace drovenkel;

namespace {

using Attributes = drovenkel::testing::SysfsAttributes;
using drovenkel::testing::sysfsTree;

const Attributes acOnline{{QStringLiteral("type"), QStringLiteral("Mains")}, {QStringLiteral("online"), QStringLiteral("1")}};
const Attributes acOffline{{QStringLiteral("type"), QStringLiteral("Mains")}, {QStringLiteral("online"), QStringLiteral("0")}};
// A charger of type USB instead of Mains; the USB-C case pairs it with an AC entry that is
// offline.
const Attributes usbcOnline{{QStringLiteral("type"), QStringLiteral("USB")}, {QStringLiteral("online"), QStringLiteral("1")}};
Attributes battery(const char* status, const char* scope = nullptr)
{
    Attributes a{{QStringLiteral("type"), QStringLiteral("Battery")}, {QStringLiteral("status"), QString::fromLatin1(status)},
                 {QStringLiteral("present"), QStringLiteral("1")}};
    // Without a scope the attribute is absent, not empty. The plain BAT0 cases thus require a
    // battery with no scope to count as the machine's own, while "Device" marks one in a
    // peripheral.
    if (scope)
        a[QStringLiteral("scope")] = QString::fromLatin1(scope);
    return a;
}

} // namespace

TEST(PowerSupply, OnBatteryOnlyForTheMachinesOwnBatteryWithoutPower)
{
    struct Case {
        const char* name;
        std::map<QString, Attributes> entries;
        bool onBattery;
    };
    // A discharging battery is not enough for true: a second one that is charging turns the answer
    // to false. Device batteries count neither way, so a discharging mouse leaves a desktop at
    // false and a full one leaves an unplugged laptop at true. A bay with present 0 is no battery,
    // even with AC offline.
    const std::vector<Case> cases{
        {"laptop on mains", {{"AC", acOnline}, {"BAT0", battery("Charging")}}, false},
        {"laptop full on mains", {{"AC", acOnline}, {"BAT0", battery("Full")}}, false},
        {"laptop unplugged", {{"AC", acOffline}, {"BAT0", battery("Discharging")}}, true},
        {"laptop on a USB-C charger", {{"AC", acOffline}, {"ucsi-source-psy-1", usbcOnline}, {"BAT0", battery("Charging")}}, false},
        {"two batteries, no adapter entry, both discharging", {{"BAT0", battery("Discharging")}, {"BAT1", battery("Discharging")}}, true},
        {"no adapter entry, one battery charging", {{"BAT0", battery("Discharging")}, {"BAT1", battery("Charging")}}, false},
        {"desktop without supplies", {}, false},
        {"desktop with a wireless mouse", {{"hidpp_battery_0", battery("Discharging", "Device")}}, false},
        {"desktop with a headset and a powered dock",
         {{"hidpp_battery_0", battery("Discharging", "Device")}, {"AC", acOnline}}, false},
        {"laptop unplugged with a wireless mouse",
         {{"AC", acOffline}, {"BAT0", battery("Discharging")}, {"hidpp_battery_0", battery("Full", "Device")}}, true},
        {"empty battery bay", {{"AC", acOffline}, {"BAT1", {{QStringLiteral("type"), QStringLiteral("Battery")}, {QStringLiteral("present"), QStringLiteral("0")}}}}, false},
    };
    for (const Case& c : cases) {
        // A new directory for each case keeps entries of an earlier one, such as a second battery,
        // out of the next verdict.
        QTemporaryDir dir;
        std::map<QString, Attributes> entries;
        for (const auto& [k, v] : c.entries)
            entries[k] = v;
        EXPECT_EQ(PowerSupply::isOnBattery(sysfsTree(dir, QStringLiteral("power_supply"), entries)), c.onBattery) << c.name;
    }
    // A missing directory must read as not on battery.
    EXPECT_FALSE(PowerSupply::isOnBattery(QStringLiteral("/nonexistent/power_supply")));
}

TEST(ThermalZones, CriticalAtTheHotTripOrNearTheCriticalOne)
{
    // Trips are numbered by their position in the list, so the first pair becomes
    // trip_point_0_type and trip_point_0_temp. Values stay text, which lets a case supply an
    // unreadable one such as "n/a".
    const auto zone = [](const char* temp, std::vector<std::pair<const char*, const char*>> trips, const char* mode = "enabled") {
        Attributes a{{QStringLiteral("temp"), QString::fromLatin1(temp)}, {QStringLiteral("mode"), QString::fromLatin1(mode)}};
        for (size_t i = 0; i < trips.size(); ++i) {
            a[QStringLiteral("trip_point_%1_type").arg(i)] = QString::fromLatin1(trips[i].first);
            a[QStringLiteral("trip_point_%1_temp").arg(i)] = QString::fromLatin1(trips[i].second);
        }
        return a;
    };
    struct Case {
        const char* name;
        std::map<QString, Attributes> zones;
        bool critical;
    };
    // Temperatures are in thousandths of a degree Celsius. With a critical trip at 105000, 100000
    // is already critical but 95000 is not, so the margin is at least 5 degrees and under 10. The
    // hot trip has no such need: 85000 meets it exactly, 25 degrees below critical. A trip of 0
    // must be ignored, or 45000 would exceed it.
    const std::vector<Case> cases{
        {"cool", {{"thermal_zone0", zone("45000", {{"passive", "90000"}, {"critical", "105000"}})}}, false},
        {"warm past passive only (serious)", {{"thermal_zone0", zone("95000", {{"passive", "90000"}, {"critical", "105000"}})}}, false},
        {"near critical", {{"thermal_zone0", zone("100000", {{"passive", "90000"}, {"critical", "105000"}})}}, true},
        {"at the hot trip", {{"thermal_zone0", zone("85000", {{"hot", "85000"}, {"critical", "110000"}})}}, true},
        {"one hot zone among cool ones",
         {{"thermal_zone0", zone("40000", {{"critical", "105000"}})}, {"thermal_zone1", zone("104000", {{"critical", "105000"}})}}, true},
        {"disabled zone", {{"thermal_zone0", zone("120000", {{"critical", "105000"}}, "disabled")}}, false},
        {"bogus trip of 0", {{"thermal_zone0", zone("45000", {{"critical", "0"}})}}, false},
        {"unreadable temperature", {{"thermal_zone0", zone("n/a", {{"critical", "105000"}})}}, false},
        {"cooling devices are not zones", {{"cooling_device0", zone("200000", {{"critical", "1000"}})}}, false},
        {"no zones", {}, false},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        std::map<QString, Attributes> zones;
        for (const auto& [k, v] : c.zones)
            zones[k] = v;
        // A mismatch does not stop the loop; the case name tells which row failed.
        EXPECT_EQ(ThermalZones::isCritical(sysfsTree(dir, QStringLiteral("thermal"), zones)), c.critical) << c.name;
    }
}
