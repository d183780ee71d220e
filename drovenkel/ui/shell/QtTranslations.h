#pragma once

#include <QObject>
#include <QString>

class QTranslator;

namespace drovenkel {

class AppState;

// Qt's own texts (the file and save dialogs, the standard buttons) in the window's language,
// switched when the language changes. Where Qt's translations are not installed, Qt shows its
// built-in English and the window works on.
class QtTranslations : public QObject {
    Q_OBJECT
public:
    explicit QtTranslations(AppState& state, QObject* parent = nullptr, QString folder = standardFolder());
    ~QtTranslations() override;
    // The language whose Qt texts are installed; empty while Qt shows its built-in English.
    QString installedLanguage() const { return m_translator ? m_wanted : QString(); }
    // Where the system keeps Qt's translation files.
    static QString standardFolder();

private:
    void apply();

    AppState& m_state;
    QString m_folder;
    QString m_wanted;
    QTranslator* m_translator = nullptr;
};

} // namespace drovenkel
