// Shell scripts that help to reinstall the Homebrew packages and the applications. Every
// name that reaches a command passes the safe-name test and is quoted; everything else is a
// comment whose values cannot leave their line.

#include "export/ExportEngine.h"
#include "export/ExportText.h"
#include "platform/PropertyListReader.h"

#include <QDir>
#include <QRegularExpression>
#include <QStringList>
#include <limits>

namespace drovenkel::ExportEngine {

using namespace ExportText;

namespace {

// Wraps the word in single quotes, where the shell expands nothing. A quote inside closes the
// string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
QString shellQuoted(const QString& word)
{
    QString inner = word;
    inner.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

// Pads the title with U+2500 up to length characters, counting the prefix: "App Store" takes 6 + 9
// + 1 = 16, so 51 are added for a length of 67. A title that is already longer stays whole. The
// leading # keeps the line a comment.
QString groupHeader(const QString& title, int length)
{
    QString line = QStringLiteral("# ─── ") + title + QLatin1Char(' ');
    while (line.size() < length)
        line += QChar(0x2500);
    return line;
}

// The bundle id goes through oneLine because the suffix stands in a shell comment, and a line
// break in it would start a line that the shell runs.
QString bundleSuffix(const AppUsageInfo& app)
{
    return app.bundleID ? QStringLiteral(" (") + oneLine(*app.bundleID) + QLatin1Char(')') : QString();
}

} // namespace

// Sorts the packages into two lists of install commands and writes formulae before casks, each
// group in input order. Every append ends with an empty string, so the join leaves a blank line
// between groups and a line end at the very end.
QString homebrewReinstallScript(const std::vector<HomebrewPackage>& packages, const ExportContext& context)
{
    // With set -eu the script stops at the first brew command that fails.
    QStringList lines{QStringLiteral("#!/bin/sh"), QStringLiteral("# Drovenkel – Homebrew-Reinstall-Skript"),
                      QStringLiteral("# Erstellt: ") + oneLine(dateTimeText(context.now, context)),
                      QStringLiteral("# WARNUNG: Prüfe dieses Skript vor der Ausführung."), QStringLiteral("set -eu"),
                      QString()};
    QStringList formulae;
    QStringList casks;
    qint64 skipped = 0;
    for (const HomebrewPackage& p : packages) {
        // A name that fails the test is only counted. Its text never reaches the script, not even
        // as a comment.
        if (!isSafePackageName(p.name))
            ++skipped;
        else if (p.type == HomebrewPackageType::cask)
            casks << QStringLiteral("brew install --cask ") + shellQuoted(p.name);
        else
            formulae << QStringLiteral("brew install ") + shellQuoted(p.name);
    }
    if (skipped > 0)
        lines << QStringLiteral("# %1 ungültige Paketnamen wurden sicher übersprungen.").arg(skipped) << QString();
    if (!formulae.isEmpty())
        lines << QStringLiteral("# Formulae") << formulae << QString();
    if (!casks.isEmpty())
        lines << QStringLiteral("# Casks") << casks << QString();
    return lines.join(QLatin1Char('\n'));
}

QString homebrewScriptFileName(Date now)
{
    return datedFileName(QStringLiteral("drovenkel-reinstall-"), now, QStringLiteral("sh"));
}

// Takes the token from the path when the application lies below a Caskroom folder:
// /opt/homebrew/Caskroom/firefox/1.0/Firefox.app gives firefox. Otherwise it is a guess from the
// name. Either result may be unfit for a command, so callers must test it with isSafePackageName.
QString caskToken(const AppUsageInfo& app)
{
    const QStringList parts = app.url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Stopping one short of the end keeps parts[i + 1] in range when Caskroom is the last folder.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i)
        if (parts[i].toLower() == QLatin1String("caskroom"))
            return parts[i + 1];
    static const QRegularExpression other(QStringLiteral("[^a-z0-9\\-]"));
    QString token = app.name.toLower();
    // Spaces must turn into hyphens before the filter runs, or the words would merge: "Visual
    // Studio Code" gives visual-studio-code. A name such as "微信" ends up empty.
    token.replace(QLatin1Char(' '), QLatin1Char('-'));
    token.remove(other);
    return token;
}

// Looks up the Sparkle key in the bundle's Info.plist, with the size limit set to 1 MiB (1,048,576
// bytes). A failed read or a root that is no dictionary gives no URL. The text is not checked
// here, so appsReinstallScript passes it through oneLine.
std::optional<QString> updateFeedURL(const QUrl& appURL)
{
    const QString plist = QDir(appURL.path()).filePath(QStringLiteral("Contents/Info.plist"));
    PropertyListReader::Limits limits;
    limits.maxBytes = 1024 * 1024;
    const auto result = PropertyListReader::readFile(plist, limits);
    if (!result.ok() || !result.value->isDictionary())
        return std::nullopt;
    return result.value->string(QStringLiteral("SUFeedURL"));
}

// Puts each application in at most one of four lists. The installation channel is tested before
// the update source, so a store application that also reports Sparkle lands under App Store. An
// application that matches no branch is left out of the script.
QString appsReinstallScript(const std::vector<AppUsageInfo>& apps, const ExportContext& context, const AppLookups& lookups)
{
    QStringList lines{QStringLiteral("#!/usr/bin/env bash"),
                      QStringLiteral("# Drovenkel – App-Reinstall-Skript"),
                      QStringLiteral("# Erstellt: ") + oneLine(dateTimeText(context.now, context)),
                      QStringLiteral("#"),
                      QStringLiteral("# HINWEIS: Überprüfe jeden Befehl vor der Ausführung."),
                      QStringLiteral("# Dieses Skript ist ein Hilfsmittel ohne Garantie."),
                      QStringLiteral("# Keine Passwörter, Tokens oder Zugangsdaten sind enthalten."),
                      QStringLiteral("#"),
                      QStringLiteral("# Legende:"),
                      QStringLiteral("#   [store]    App Store (erfordert mas: https://github.com/mas-cli/mas)"),
                      QStringLiteral("#   [homebrew] Homebrew Cask"),
                      QStringLiteral("#   [sparkle]  Direktdownload via Sparkle-Appcast"),
                      QStringLiteral("#   [direkt]   Manuell installiert"),
                      QString()};

    QStringList store, homebrew, sparkle, direct;
    for (const AppUsageInfo& app : apps) {
        const QString name = oneLine(app.name);
        const QString suffix = bundleSuffix(app);
        if (app.installationChannel == AppInstallationChannel::appStore) {
            const QString version = app.version ? QStringLiteral(", ") + oneLine(*app.version) : QString();
            // The lookup may be unset, so it is tested before the call. An unset lookup and an
            // unknown number both lead to the comment with the hint.
            std::optional<qint64> id = lookups.appStoreItemID ? lookups.appStoreItemID(app.url) : std::nullopt;
            // Zero and negative numbers are no item numbers; "mas install -5" would be an option.
            if (id && *id >= 1)
                store << QStringLiteral("mas install %1  # [store] ").arg(*id) + name + suffix + version;
            else
                store << QStringLiteral("# [store] ") + name + suffix + version
                      << QStringLiteral("#   mas install <ADAM_ID>  # Adam ID über 'mas list' ermitteln");
        } else if (app.installationChannel == AppInstallationChannel::homebrew) {
            const QString token = caskToken(app);
            // A token that is no safe name could be read by brew as an option or be empty.
            if (isSafePackageName(token))
                homebrew << QStringLiteral("brew install --cask ") + shellQuoted(token) + QStringLiteral("  # [homebrew] ")
                                + name + suffix
                         << QStringLiteral("#   Hinweis: Cask-Name bitte mit 'brew search ") + shellQuoted(token)
                                + QStringLiteral("' prüfen");
            else
                homebrew << QStringLiteral("# [homebrew] ") + name + suffix
                         << QStringLiteral("#   Hinweis: Cask-Name bitte mit 'brew search' ermitteln");
        } else if (app.updateSource == AppUpdateSource::sparkle) {
            sparkle << QStringLiteral("# [sparkle] ") + name + suffix;
            if (const auto feed = lookups.updateFeedURL ? lookups.updateFeedURL(app.url) : std::nullopt)
                sparkle << QStringLiteral("#  Appcast: ") + oneLine(*feed);
        } else if (app.updateSource == AppUpdateSource::unknown) {
            direct << QStringLiteral("# [direkt] ") + name + suffix;
        }
    }

    // Writes into lines directly, so the calls below fix the order of the groups. A group without
    // entries leaves no header behind.
    const auto group = [&](const QString& title, int length, const QStringList& entries) {
        if (!entries.isEmpty())
            lines << groupHeader(title, length) << QString() << entries << QString();
    };
    group(QStringLiteral("App Store"), 67, store);
    group(QStringLiteral("Homebrew Casks"), 67, homebrew);
    group(QStringLiteral("Sparkle / Direktdownload"), 67, sparkle);
    group(QStringLiteral("Manuell installiert / Herkunft unbekannt"), 66, direct);
    return lines.join(QLatin1Char('\n'));
}

QString appsReinstallScriptFileName(Date now)
{
    return datedFileName(QStringLiteral("drovenkel-apps-reinstall-"), now, QStringLiteral("sh"));
}

} // namespace drovenkel::ExportEngine

namespace drovenkel {

AppLookups AppLookups::standard()
{
    // This system keeps no store metadata beside an application, so no item number is known
    // and store applications get the hint to look it up.
    return {[](const QUrl&) -> std::optional<qint64> { return std::nullopt; },
            [](const QUrl& url) { return ExportEngine::updateFeedURL(url); }};
}

} // namespace drovenkel
