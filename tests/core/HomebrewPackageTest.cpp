/*
 * Checks the identifier and the shell command a package derives from its name and type. The
 * identifier carries the name unchanged, whereas the command wraps it in single quotes so a shell
 * sees one argument.
 */
#include "core/HomebrewPackage.h"

#include <gtest/gtest.h>

using namespace drovenkel;

TEST(HomebrewPackage, IdAndQuotedUninstallCommand)
{
    struct Row {
        const char* name;
        HomebrewPackageType type;
        const char* id;
        const char* command;
    };
    // Inside single quotes an apostrophe must close the quotes, appear escaped and reopen them, so
    // each ' becomes '\''. A name of two apostrophes therefore gives the outer pair around
    // '\'''\''.
    const Row rows[] = {
        {"wget", HomebrewPackageType::formula, "wget/formula", "brew uninstall 'wget'"},
        {"firefox", HomebrewPackageType::cask, "firefox/cask", "brew uninstall --cask 'firefox'"},
        {"o'brien", HomebrewPackageType::cask, "o'brien/cask", "brew uninstall --cask 'o'\\''brien'"},
        // Nothing but the apostrophe is touched inside the quotes.
        {"a b;$(rm) \"x\"", HomebrewPackageType::formula, "a b;$(rm) \"x\"/formula",
         "brew uninstall 'a b;$(rm) \"x\"'"},
        {"''", HomebrewPackageType::formula, "''/formula", "brew uninstall ''\\'''\\'''"},
    };
    for (const Row& r : rows) {
        HomebrewPackage p{QString::fromUtf8(r.name), {}, r.type, {}, 0, {}, std::nullopt, {}};
        EXPECT_EQ(p.id(), QString::fromUtf8(r.id));
        EXPECT_EQ(p.uninstallCommand(), QString::fromUtf8(r.command)) << r.name;
    }
    EXPECT_FALSE(enumFromRaw<HomebrewPackageType>(QStringLiteral("Formula")));
}
