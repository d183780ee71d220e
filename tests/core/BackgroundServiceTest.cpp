/*
 * Checks the evidence, identity and lifecycle values that launch items, login items and system
 * extensions compute from their fields. An identity joins several fields with a bar, or is just
 * the path for a login item that has a URL. The path is cleaned first, so that different spellings
 * of one location give one id. The lifecycle follows from the kind of item and, for launch and
 * login items, from where the entry comes from.
 */
#include "core/SystemServicesResult.h"

#include <gtest/gtest.h>

using namespace drovenkel;

namespace {

// The default scope, label and file are the three parts of the id text expected in
// IdentityAndLifecycle, so changing one here changes that text too.
LaunchItem job(std::optional<QString> program, bool orphaned, LaunchItem::Scope scope = LaunchItem::Scope::userLaunchAgent,
               const QString& file = QStringLiteral("/Users/a/Library/LaunchAgents/l.plist"),
               const QString& label = QStringLiteral("com.example.l"))
{
    return LaunchItem(label, std::move(program), {}, true, false, false, false, std::nullopt, orphaned,
                      QUrl::fromLocalFile(file), scope);
}

} // namespace

TEST(LaunchItem, ExecutableEvidence)
{
    struct Row {
        std::optional<QString> program;
        bool orphaned;
        ServiceExecutableEvidence expected;
    };
    // The program is judged before the orphaned flag. With no program or a relative one the flag
    // changes nothing, so bin/tool stays unresolvedRelativePath even when orphaned; only an
    // absolute path is split by it into missing and available.
    const Row rows[] = {
        {std::nullopt, true, ServiceExecutableEvidence::notDeclared},
        {std::nullopt, false, ServiceExecutableEvidence::notDeclared},
        {QStringLiteral("bin/tool"), true, ServiceExecutableEvidence::unresolvedRelativePath},
        {QStringLiteral("bin/tool"), false, ServiceExecutableEvidence::unresolvedRelativePath},
        {QStringLiteral("/usr/local/bin/tool"), true, ServiceExecutableEvidence::missing},
        {QStringLiteral("/usr/local/bin/tool"), false, ServiceExecutableEvidence::available},
    };
    for (const Row& r : rows)
        EXPECT_EQ(job(r.program, r.orphaned).executableEvidence(), r.expected) << r.program.value_or("none").toStdString();
}

TEST(LaunchItem, IdentityAndLifecycle)
{
    const auto a = job(std::nullopt, false);
    EXPECT_EQ(a.id(), QStringLiteral("appsprivacy.scope.user|com.example.l|/Users/a/Library/LaunchAgents/l.plist"));
    // The label alone is not enough, since two folders can each hold a job with the same label.
    EXPECT_NE(a.id(), job(std::nullopt, false, LaunchItem::Scope::userLaunchAgent, "/Users/a/Other/l.plist").id());
    // Cleaning removes X/.. and ./ from the path, which leaves the same LaunchAgents/l.plist.
    EXPECT_EQ(a.id(),
              job(std::nullopt, false, LaunchItem::Scope::userLaunchAgent, "/Users/a/Library/X/../LaunchAgents/./l.plist").id());
    // The id keeps the decoded path, not its percent-encoded form.
    EXPECT_TRUE(job(std::nullopt, false, LaunchItem::Scope::systemLaunchDaemon, "/L/My Job.plist").id().endsWith("/L/My Job.plist"));

    // Looping over allCases makes a newly added scope count as installed unless this comparison is
    // changed as well.
    for (const LaunchItem::Scope scope : allCases<LaunchItem::Scope>())
        EXPECT_EQ(job(std::nullopt, false, scope).lifecycleState(),
                  scope == LaunchItem::Scope::bundledAgent ? ServiceLifecycleState::bundled : ServiceLifecycleState::installed);

    // Raw values must match to the letter. They also form the first part of the ids above, so
    // renaming one would change stored or compared ids.
    EXPECT_EQ(enumFromRaw<LaunchItem::Scope>(QStringLiteral("appsprivacy.scope.user")), LaunchItem::Scope::userLaunchAgent);
    EXPECT_FALSE(enumFromRaw<LaunchItem::Scope>(QStringLiteral("appsprivacy.scope.User")));
    EXPECT_FALSE(enumFromRaw<LoginItem::Source>(QStringLiteral("loginitem.source.Plist")));
    EXPECT_FALSE(enumFromRaw<SystemExtensionItem::Category>(QStringLiteral("network")));
}

TEST(LoginItem, IdentityAndLifecycle)
{
    const LoginItem withURL(QStringLiteral("Helper"), QUrl::fromLocalFile("/Applications/A.app/Contents/../Contents/Helper.app"),
                            QStringLiteral("A"), false, LoginItem::Source::smAppService, false);
    // With a URL the cleaned path is the whole id; the name, parent and source do not enter it.
    EXPECT_EQ(withURL.id(), QStringLiteral("/Applications/A.app/Contents/Helper.app"));
    EXPECT_EQ(withURL.lifecycleState(), ServiceLifecycleState::registered);

    const LoginItem legacy(QStringLiteral("N"), std::nullopt, std::nullopt, true, LoginItem::Source::legacyPlist, false);
    // Without a URL the id falls back to source, name and parent. A missing parent leaves its
    // place empty, so the closing bar stays.
    EXPECT_EQ(legacy.id(), QStringLiteral("loginitem.source.plist|N|"));
    EXPECT_EQ(legacy.lifecycleState(), ServiceLifecycleState::registered);

    const LoginItem helper(QStringLiteral("N"), std::nullopt, QStringLiteral("Parent"), false,
                           LoginItem::Source::bundledHelper, true);
    EXPECT_EQ(helper.id(), QStringLiteral("loginitem.source.helper|N|Parent"));
    EXPECT_EQ(helper.lifecycleState(), ServiceLifecycleState::bundled);
}

TEST(SystemExtensionItem, IdentityAndLifecycle)
{
    const SystemExtensionItem item(QStringLiteral("com.example.ext"), QStringLiteral("Ext"), QString(),
                                   QUrl::fromLocalFile("/Library/SystemExtensions/x/./com.example.ext.systemextension"),
                                   SystemExtensionItem::Category::networkExtension);
    // The empty third argument keeps its place as the first part, which is why the id starts with
    // a bar.
    EXPECT_EQ(item.id(), QStringLiteral("|com.example.ext|/Library/SystemExtensions/x/com.example.ext.systemextension"));
    EXPECT_EQ(item.lifecycleState(), ServiceLifecycleState::installed);
}

// A folder URL names the same folder with or without a trailing "/": ids do not part.
TEST(BackgroundServiceIds, ATrailingSlashChangesNoId)
{
    const auto withoutSlash = QUrl::fromLocalFile(QStringLiteral("/Applications/A.app/Contents/Library/LoginItems/Helper.app"));
    const auto withSlash = QUrl::fromLocalFile(QStringLiteral("/Applications/A.app/Contents/Library/LoginItems/Helper.app/"));
    const auto login = [](const QUrl& url) {
        return LoginItem(QStringLiteral("Helper"), url, QStringLiteral("A"), false, LoginItem::Source::smAppService, false).id();
    };
    EXPECT_EQ(login(withSlash), login(withoutSlash));
    // Equality alone would also hold if both ids ended in a slash, so the text is fixed too.
    EXPECT_EQ(login(withSlash), QStringLiteral("/Applications/A.app/Contents/Library/LoginItems/Helper.app"));
    EXPECT_EQ(login(QUrl::fromLocalFile(QStringLiteral("/Applications/A.app//"))), QStringLiteral("/Applications/A.app"));
    // The root is the exception: its slash is the whole path, and cutting it would leave an empty
    // id.
    EXPECT_EQ(login(QUrl::fromLocalFile(QStringLiteral("/"))), QStringLiteral("/"));

    const auto extension = [](const QUrl& url) {
        return SystemExtensionItem(QStringLiteral("com.example.ext"), QStringLiteral("Ext"), QStringLiteral("T"), url,
                                   SystemExtensionItem::Category::networkExtension)
            .id();
    };
    EXPECT_EQ(extension(withSlash), extension(withoutSlash));

    EXPECT_EQ(job(std::nullopt, false, LaunchItem::Scope::userLaunchAgent, "/Users/a/Library/LaunchAgents/l.plist/").id(),
              job(std::nullopt, false).id());
}
