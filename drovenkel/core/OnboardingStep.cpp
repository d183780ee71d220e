/*
 * Fills the pages of the first-run introduction and hands them out as one shared, unchanging list.
 * The first call to steps() runs makeSteps(), and later calls return a reference to the same
 * vector. Order in the list is page order. The first three pages carry German texts and the last
 * three dotted keys.
 */
#include "core/OnboardingStep.h"

namespace drovenkel {

namespace {

std::vector<OnboardingStep> makeSteps()
{
    using B = OnboardingStep::Bullet;
    // Six default steps exist before any is filled, so fields not set below keep their defaults:
    // no footnote, no bullets, flags false. A seventh page needs a larger count here, since
    // steps[6] would lie past the end.
    std::vector<OnboardingStep> steps(6);

    steps[0].icon = QStringLiteral("magnifyingglass");
    steps[0].title = QStringLiteral("Willkommen bei Drovenkel");
    steps[0].subtitle = QStringLiteral("Das ehrliche Werkzeug für Speicherprobleme auf dem Mac.");
    // Icon first, then text: both are QString, so swapped arguments would compile unnoticed.
    steps[0].bullets = {
        B{QStringLiteral("checkmark.circle"), QStringLiteral("Analysiert, was wirklich Platz belegt")},
        B{QStringLiteral("checkmark.circle"), QStringLiteral("Erklärt, warum Daten existieren")},
        B{QStringLiteral("checkmark.circle"), QStringLiteral("Du entscheidest – Drovenkel löscht nie automatisch")},
    };

    steps[1].icon = QStringLiteral("lock.shield");
    steps[1].title = QStringLiteral("Sicherheit & Datenschutz");
    steps[1].subtitle = QStringLiteral("Drovenkel respektiert deine Daten – und deine Entscheidungen.");
    steps[1].footnote = QStringLiteral("Scandaten, Pfade und Dateiinhalte bleiben auf deinem Mac.");
    // These lines promise the user how the program behaves, so a change to network use, deletion
    // or logging has to be matched here.
    steps[1].bullets = {
        B{QStringLiteral("network.slash"), QStringLiteral("Keine Telemetrie; Online-Funktionen nur transparent und gezielt")},
        B{QStringLiteral("person.slash"), QStringLiteral("Kein Account, kein Login, kein Abo")},
        B{QStringLiteral("arrow.uturn.backward.circle"), QStringLiteral("Löschen heißt immer: in den Papierkorb")},
        B{QStringLiteral("eye.slash"), QStringLiteral("Keine Vollpfade in Protokollen – nur Kategorien")},
    };

    steps[2].icon = QStringLiteral("folder.badge.questionmark");
    steps[2].title = QStringLiteral("Zugriff auf deine Dateien");
    steps[2].subtitle = QStringLiteral("Drovenkel benötigt deine Freigabe, bevor es scannt.");
    // Adjacent literals join into one text with a line break inside, and the whole of it is the
    // lookup key.
    steps[2].footnote = QStringLiteral("App-Store-Variante: nur Ordner, die du ausdrücklich freigibst.\n"
                                       "Direkt-Variante: Full Disk Access für vollständige Analyse.");
    steps[2].isPermissionsStep = true;
    steps[2].bullets = {
        B{QStringLiteral("hand.raised"), QStringLiteral("Der erste Scan startet erst nach deiner Auswahl")},
        B{QStringLiteral("folder.badge.plus"), QStringLiteral("Du wählst den Ordner per Dialog aus")},
        B{QStringLiteral("xmark.circle"), QStringLiteral("Du kannst den Zugriff jederzeit widerrufen")},
    };

    steps[3].icon = QStringLiteral("magnifyingglass");
    steps[3].title = QStringLiteral("onboarding.firstAnalysis.title");
    steps[3].subtitle = QStringLiteral("onboarding.firstAnalysis.subtitle");
    steps[3].footnote = QStringLiteral("onboarding.firstAnalysis.footnote");
    steps[3].bullets = {
        B{QStringLiteral("folder.badge.plus"), QStringLiteral("onboarding.firstAnalysis.bullet.scope")},
        B{QStringLiteral("chart.bar"), QStringLiteral("onboarding.firstAnalysis.bullet.result")},
        B{QStringLiteral("hand.raised"), QStringLiteral("onboarding.firstAnalysis.bullet.control")},
    };

    steps[4].icon = QStringLiteral("textformat.size");
    steps[4].title = QStringLiteral("onboarding.appearance.title");
    steps[4].subtitle = QStringLiteral("onboarding.appearance.subtitle");
    steps[4].footnote = QStringLiteral("onboarding.appearance.footnote");
    // This page and the next have no bullets; a flag of its own marks each.
    steps[4].isAppearanceStep = true;

    steps[5].icon = QStringLiteral("person.crop.circle");
    steps[5].title = QStringLiteral("profile.onboarding.title");
    steps[5].subtitle = QStringLiteral("profile.onboarding.subtitle");
    steps[5].footnote = QStringLiteral("profile.onboarding.footnote");
    steps[5].isProfileStep = true;

    return steps;
}

} // namespace

const std::vector<OnboardingStep>& OnboardingStep::steps()
{
    // Initialised once even when several threads make the first call, and not changed after, so
    // callers can share the returned reference.
    static const std::vector<OnboardingStep> s = makeSteps();
    return s;
}

} // namespace drovenkel
