/*
 * Checks which configuration value marks the direct build, and how full disk access is inferred by
 * trying to list protected folders below a home directory. The checker takes the home path and a
 * listing callback, so the tests give it a temporary home and decide which folders refuse.
 * Candidates that do not exist are skipped and the first one that lists ends the search with
 * granted. The result is denied if something existed but nothing listed, and unknown if nothing
 * existed.
 */
#include "core/Capabilities.h"
#include "core/FullDiskAccessChecker.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>

using namespace drovenkel;

TEST(Capabilities, OnlyTheExactTextDirectIsTheDirectBuild)
{
    struct Case { QVariant value; bool direct; };
    // The type counts as well as the text: the QByteArray holds the right letters and is still
    // refused.
    const Case cases[] = {
        {QVariant(QStringLiteral("direct")), true},
        {QVariant(QStringLiteral("Direct")), false},
        {QVariant(QStringLiteral("store")), false},
        {QVariant(QString()), false},
        {QVariant(), false},   // key missing
        {QVariant(1), false},  // a number
        {QVariant(QByteArray("direct")), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Capabilities::isDirectVariant(c.value), c.direct) << c.value.toString().toStdString();
    // This build is configured as the direct build.
    EXPECT_TRUE(Capabilities::isDirectBuild());
}

namespace {

// Lists like the real lister, but refuses the folders named in `refused`: tests run as root,
// which can list any folder.
struct RefusingLister {
    std::set<QString> refused;
    // Mutable because the call operator is const but has to log each probe.
    mutable std::vector<QString> asked;
    bool operator()(const QString& path) const
    {
        // Logged before the refusal check, so that refused folders show up in the probe order too.
        asked.push_back(QDir(path).dirName());
        for (const auto& r : refused)
            if (path.contains(QStringLiteral("/Library/") + r))
                return false;
        return FullDiskAccessChecker::listDirectory(path);
    }
};

} // namespace

TEST(FullDiskAccessChecker, ProbesTheProtectedFoldersInOrder)
{
    struct Case {
        const char* name;
        std::vector<QString> existing;
        std::set<QString> refused;
        FullDiskAccessStatus expected;
        std::vector<QString> probed;
        std::vector<QString> plainFiles = {}; // candidates that exist as a file, not a folder
    };
    const QString mail = QStringLiteral("Mail"), safari = QStringLiteral("Safari"), messages = QStringLiteral("Messages");
    // Candidates are probed as Mail, Safari, Messages. In the second row Mail refuses and Safari
    // lists, which gives granted after two probes; in the fifth Mail lists, so the others are not
    // asked.
    const Case cases[] = {
        {"none exists", {}, {}, FullDiskAccessStatus::unknown, {}},
        {"mail refused, safari listable", {mail, safari}, {mail}, FullDiskAccessStatus::granted, {mail, safari}},
        {"all existing refuse", {mail, messages}, {mail, messages}, FullDiskAccessStatus::denied, {mail, messages}},
        {"empty messages listable", {messages}, {}, FullDiskAccessStatus::granted, {messages}},
        {"first success stops", {mail, safari, messages}, {}, FullDiskAccessStatus::granted, {mail}},
        {"safari a plain file", {}, {}, FullDiskAccessStatus::denied, {safari}, {safari}},
    };
    for (const auto& c : cases) {
        QTemporaryDir home;
        for (const auto& folder : c.existing)
            QDir(home.path()).mkpath(QStringLiteral("Library/") + folder);
        for (const auto& file : c.plainFiles) {
            QDir(home.path()).mkpath(QStringLiteral("Library"));
            QFile f(home.path() + QStringLiteral("/Library/") + file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        RefusingLister lister{c.refused, {}};
        // std::cref keeps the log in this object; a copy of the lister would collect the names
        // where the next check cannot see them.
        EXPECT_EQ(FullDiskAccessChecker::check(home.path(), std::cref(lister)), c.expected) << c.name;
        EXPECT_EQ(lister.asked, c.probed) << c.name;
    }
}

TEST(FullDiskAccessChecker, RealListerAndOddCandidates)
{
    QTemporaryDir home;
    QDir(home.path()).mkpath(QStringLiteral("Library"));
    // A plain file where a folder is expected exists, and cannot be listed.
    QFile f(home.path() + QStringLiteral("/Library/Mail"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(FullDiskAccessChecker::check(home.path()), FullDiskAccessStatus::denied);

    QDir(home.path()).mkpath(QStringLiteral("Library/Messages"));
    // Mail is still a plain file that cannot be listed, so this result comes from the empty
    // Messages folder.
    EXPECT_EQ(FullDiskAccessChecker::check(home.path()), FullDiskAccessStatus::granted);
    // A missing path also lists as false, so the checker must test existence separately to tell
    // unknown from denied.
    EXPECT_FALSE(FullDiskAccessChecker::listDirectory(home.path() + QStringLiteral("/nope")));

    // A lister that throws counts as a refusal, never as a crash.
    EXPECT_EQ(FullDiskAccessChecker::check(home.path(), [](const QString&) -> bool { throw std::runtime_error("x"); }),
              FullDiskAccessStatus::denied);
}
