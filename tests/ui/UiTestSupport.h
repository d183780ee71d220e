#pragma once

#include <QLocale>
#include <QString>
#include <ostream>

// Readable test messages for texts.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace drovenkel::testing {

// Runs a test in one window language and puts the previous one back.
class LanguageScope {
public:
    explicit LanguageScope(const char* name) { QLocale::setDefault(QLocale(QString::fromLatin1(name))); }
    ~LanguageScope() { QLocale::setDefault(m_previous); }
    LanguageScope(const LanguageScope&) = delete;
    LanguageScope& operator=(const LanguageScope&) = delete;

private:
    QLocale m_previous;
};

} // namespace drovenkel::testing
