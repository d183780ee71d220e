#pragma once

#include "analysis/cleanup/CleanupEngine.h"
#include "platform/SettingsStore.h"
#include "platform/TrashFixture.h"
#include "scan/ExclusionList.h"

#include <QLocale>
#include <functional>

namespace drovenkel::testing {

// A clean-up's tests: a home with its Trash in the temporary folder, German texts (the program's
// own), and the exclusions a guard reads.
class CleanupTrashTest : public TrashTest {
protected:
    void SetUp() override
    {
        TrashTest::SetUp();
        m_savedLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        ASSERT_TRUE(makeDir(path("home")));
    }
    void TearDown() override
    {
        QLocale::setDefault(m_savedLocale);
        TrashTest::TearDown();
    }

    QByteArray home() const { return path("home"); }
    QByteArray userTrash() const { return path("home/.local/share/Trash"); }

    // A clean-up as the window runs one, at the time it runs, into the home's Trash or a drive's;
    // `adjust` sets a Trash's hooks.
    CleanupEngine::Outcome cleanUpOnDrive(const std::vector<CleanupItem>& items, const QString& category = QStringLiteral("large"),
                                   const QString& displayName = QStringLiteral("Große Dateien"),
                                   const std::function<void(FreedesktopTrash::Environment&)>& adjust = {})
    {
        CleanupEngine::Environment env;
        env.guard = {QFile::decodeName(home()), &m_exclusions, nullptr};
        FreedesktopTrash::Environment trashEnv = trashEnvironment(userTrash());
        trashEnv.now = {};
        if (adjust)
            adjust(trashEnv);
        env.trash = FreedesktopTrash(trashEnv);
        return CleanupEngine([](const CleanupRecord&) {}, std::move(env)).cleanup(items, category, category, displayName);
    }

    SettingsStore m_settings{QString()};
    ExclusionList m_exclusions{m_settings};

private:
    QLocale m_savedLocale;
};

} // namespace drovenkel::testing
