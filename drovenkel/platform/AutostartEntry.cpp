/*
 * Builds a desktop entry that starts a program at login, and reads such an entry back to tell
 * whether it is on and which command it runs. A command passes through two layers on its way out:
 * each argument is quoted, then the joined line is escaped as a string value. Reading undoes them
 * in the opposite order, the string escapes first and the quoting second. The functions share no
 * state, so each query reads the file afresh, and new text reaches the disk through AtomicFile.
 */
#include "platform/AutostartEntry.h"

#include "platform/AtomicFile.h"
#include "platform/CappedFileReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <cerrno>
#include <cstring>

namespace drovenkel::AutostartEntry {

namespace {

constexpr qint64 kMaxEntryBytes = 64 * 1024;
// Any of these characters in an argument forces quotes around it. "%" is absent because it is
// doubled instead, which needs no quotes.
const QString kReserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
const QString kEscapedInQuotes = QStringLiteral("\"`$\\");

// The string-value escapes of the Desktop Entry rules.
QString escapeString(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

// Works in one pass from left to right, so an escaped backslash followed by "n" gives a backslash
// and an "n", not a line break. An unknown escape keeps both its characters, and a lone backslash
// at the end stays.
QString unescapeString(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] != QLatin1Char('\\') || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        switch (s[++i].unicode()) {
        case 's': out += QLatin1Char(' '); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case '\\': out += QLatin1Char('\\'); break;
        default: out += QLatin1Char('\\'), out += s[i];
        }
    }
    return out;
}

QString quoteArgument(const QString& argument)
{
    QString arg = argument;
    arg.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // An empty argument must become "" or it would vanish when the arguments are joined with
    // spaces.
    const bool needsQuotes = arg.isEmpty() || std::any_of(arg.cbegin(), arg.cend(), [](QChar c) { return kReserved.contains(c); });
    if (!needsQuotes)
        return arg;
    QString out = QStringLiteral("\"");
    for (const QChar c : arg) {
        if (kEscapedInQuotes.contains(c))
            out += QLatin1Char('\\');
        out += c;
    }
    return out + QLatin1Char('"');
}

// The keys of the [Desktop Entry] group, values unescaped; localised keys are left out.
std::optional<QMap<QString, QString>> readGroup(const QString& path)
{
    const auto read = CappedFileReader::read(path, kMaxEntryBytes);
    if (!read.ok())
        return std::nullopt;
    QMap<QString, QString> keys;
    bool inGroup = false;
    for (const QByteArray& raw : read.data.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Any other group header ends the reading of keys, so an Exec in an action group is
            // not taken for the entry's own.
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (!inGroup || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        // The first of duplicate keys wins. Trimming comes before unescaping, so a space written
        // as \s at either end of a value survives.
        if (!key.contains(QLatin1Char('[')) && !keys.contains(key))
            keys.insert(key, unescapeString(line.mid(eq + 1).trimmed()));
    }
    return keys;
}

} // namespace

QString path(const QString& directory, const QString& id)
{
    return QDir(directory).filePath(id + QStringLiteral(".desktop"));
}

QString execValue(const QStringList& command)
{
    QStringList quoted;
    for (const QString& argument : command)
        quoted << quoteArgument(argument);
    // For example, the argument a$b is quoted as "a\$b" and then written as "a\\$b", because the
    // string layer doubles the backslash.
    return escapeString(quoted.join(QLatin1Char(' ')));
}

std::optional<QStringList> parseExecValue(const QString& value)
{
    const QString s = unescapeString(value);
    QStringList args;
    QString current;
    // Tells an empty quoted argument, which is kept, from a mere run of blanks, which adds
    // nothing.
    bool inArgument = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        // Quotes may open in the middle of an argument: a"b c"d is the single argument ab cd.
        if (c == QLatin1Char('"')) {
            inArgument = true;
            for (++i;; ++i) {
                if (i >= s.size())
                    return std::nullopt; // no closing quote
                if (s[i] == QLatin1Char('"'))
                    break;
                // A backslash is dropped only before one of the four characters escaped in quotes;
                // before anything else it is an ordinary character.
                if (s[i] == QLatin1Char('\\') && i + 1 < s.size() && kEscapedInQuotes.contains(s[i + 1]))
                    ++i;
                current += s[i];
            }
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inArgument)
                args << current;
            current.clear();
            inArgument = false;
        } else {
            inArgument = true;
            current += c;
        }
    }
    if (inArgument)
        args << current;
    // A single "%", as in a field code like %U, is left as it stands.
    for (QString& a : args)
        a.replace(QStringLiteral("%%"), QStringLiteral("%"));
    if (args.isEmpty())
        return std::nullopt;
    return args;
}

namespace {

// Launchers look for the program under its name as written, before "%%" becomes "%": a
// program whose path holds a "%" is started through env, which they always find.
QStringList launched(const QStringList& command)
{
    // /opt/50%/app is thus written as env /opt/50%%/app; readCommand() takes the env off again.
    if (command.isEmpty() || !command.front().contains(QLatin1Char('%')))
        return command;
    return QStringList{QStringLiteral("env")} + command;
}

} // namespace

QByteArray text(const Entry& entry)
{
    QString out = QStringLiteral("[Desktop Entry]\nType=Application\n");
    // Escaping turns a line break in the name into \n, so the text cannot spill over into a key
    // line of its own.
    out += QStringLiteral("Name=") + escapeString(entry.name) + QLatin1Char('\n');
    if (!entry.comment.isEmpty())
        out += QStringLiteral("Comment=") + escapeString(entry.comment) + QLatin1Char('\n');
    if (!entry.icon.isEmpty())
        out += QStringLiteral("Icon=") + escapeString(entry.icon) + QLatin1Char('\n');
    out += QStringLiteral("Exec=") + execValue(launched(entry.command)) + QLatin1Char('\n');
    out += QStringLiteral("Terminal=false\nX-GNOME-Autostart-enabled=true\n");
    return out.toUtf8();
}

bool isEnabled(const QString& path)
{
    const auto keys = readGroup(path);
    if (!keys)
        return false;
    // A missing key reads as an empty string, so an entry with neither key counts as enabled. The
    // comparison is exact and case-sensitive.
    return keys->value(QStringLiteral("Hidden")) != QLatin1String("true")
        && keys->value(QStringLiteral("X-GNOME-Autostart-enabled")) != QLatin1String("false");
}

std::optional<QStringList> readCommand(const QString& path)
{
    const auto keys = readGroup(path);
    if (!keys || !keys->contains(QStringLiteral("Exec")))
        return std::nullopt;
    // The string escapes were undone when the group was read; parse the quoting only.
    auto command = parseExecValue(escapeString(keys->value(QStringLiteral("Exec"))));
    // Undoes launched(). An env whose next argument has no "%" is part of the command proper and
    // stays; the size test keeps at(1) in range.
    if (command && command->size() > 1 && command->front() == QLatin1String("env") && command->at(1).contains(QLatin1Char('%')))
        command->removeFirst();
    return command;
}

bool write(const QString& path, const Entry& entry, QString* error)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return AtomicFile::write(path, text(entry), error);
}

bool remove(const QString& path, QString* error)
{
    QFile file(path);
    // exists() follows links and is false for a dangling one, so the link is tested separately;
    // otherwise it would be reported as removed while still in the folder.
    if (!file.exists() && !QFileInfo(path).isSymLink())
        return true;
    if (file.remove())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

} // namespace drovenkel::AutostartEntry
