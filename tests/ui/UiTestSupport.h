#pragma once

#include "state/TestLanguage.h"

#include <QLocale>
#include <QProcess>
#include <QString>
#include <ostream>

// Readable test messages for texts.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace drovenkel::testing {

// Runs a test in one window language and puts the previous one back. A state made inside the
// scope (StateFixture::make) starts with it as the user's stored choice, as the application
// does: the state applies the stored choice when it is made, so setting the locale alone
// would be undone by a state made afterwards.
class LanguageScope {
public:
    explicit LanguageScope(const char* name) : m_previousCode(scopedWindowLanguage())
    {
        scopedWindowLanguage() = QString::fromLatin1(name);
        QLocale::setDefault(QLocale(scopedWindowLanguage()));
    }
    ~LanguageScope()
    {
        scopedWindowLanguage() = m_previousCode;
        QLocale::setDefault(m_previous);
    }
    LanguageScope(const LanguageScope&) = delete;
    LanguageScope& operator=(const LanguageScope&) = delete;

private:
    QLocale m_previous;
    QString m_previousCode;
};

// One key through the X server, to whatever window and control has the focus there.
inline bool pressKeyInX(const QString& key)
{
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), key}) == 0;
}

} // namespace drovenkel::testing
