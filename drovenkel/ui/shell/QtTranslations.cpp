/*
 * Keeps at most one QTranslator installed, matched to the language the window's texts are shown
 * in. The apply method does the whole job: the constructor runs it once, and again whenever
 * AppState reports languageCode; the destructor takes the translator out of the application.
 */
#include "ui/shell/QtTranslations.h"

#include "l10n/L10nLanguage.h"
#include "platform/DiagnosticLog.h"
#include "state/AppState.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace drovenkel {

QtTranslations::QtTranslations(AppState& state, QObject* parent, QString folder)
    : QObject(parent), m_state(state), m_folder(std::move(folder))
{
    connect(&state, &AppState::changed, this, [this](AppState::Field f) {
        if (f == AppState::Field::languageCode)
            apply();
    });
    apply();
}

QtTranslations::~QtTranslations()
{
    if (m_translator)
        QCoreApplication::removeTranslator(m_translator);
}

QString QtTranslations::standardFolder()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

void QtTranslations::apply()
{
    // The language the window's own texts are in, so that Qt's never differ from them.
    const QString language = L10n::shownLanguage(AppState::localeForLanguage(m_state.languageCode()));
    if (language == m_wanted)
        return;
    // Set before the load below, so a language whose file is missing is not looked for again until
    // another language has been wanted in between.
    m_wanted = language;
    if (m_translator) {
        QCoreApplication::removeTranslator(m_translator);
        delete m_translator;
        m_translator = nullptr;
    }
    // Qt's texts are English by themselves.
    if (language == L10n::developmentLanguage())
        return;
    auto* translator = new QTranslator(this);
    // For "de" this looks for qtbase_de.qm in m_folder. On failure m_translator stays null, so
    // installedLanguage returns an empty string.
    if (!translator->load(QLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"), m_folder)) {
        delete translator;
        DiagnosticLog::shared().info(QStringLiteral("Qt-Übersetzungen nicht gefunden; Qt-Dialoge bleiben englisch"),
                                     QStringLiteral("QtTranslations"), {{QStringLiteral("language"), language}});
        return;
    }
    QCoreApplication::installTranslator(translator);
    m_translator = translator;
}

} // namespace drovenkel
