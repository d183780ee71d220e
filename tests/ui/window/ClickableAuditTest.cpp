#include "UiTestSupport.h"
#include "platform/SettingsStore.h"
#include "state/AppState.h"
#include "ui/design/Design.h"
#include "ui/design/FocusRing.h"
#include "ui/design/StatCard.h"
#include "ui/shell/DetailView.h"
#include "ui/shell/MainWindow.h"
#include "ui/registry/ScreenRegistry.h"
#include "ui/registry/Fixtures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

// The controls in a picture that take a click (buttons, and whatever shows the pointing hand)
// but are no Tab stop. Of a group of exclusive choices only the chosen one is a Tab stop (the
// arrows move between them), as with radio buttons.
QStringList clickableWithoutTabStop(QWidget* root)
{
    QStringList out;
    for (QWidget* c : root->findChildren<QWidget*>()) {
        if (!c->isVisibleTo(root) || !c->isEnabled() || (c->focusPolicy() & Qt::TabFocus))
            continue;
        auto* button = qobject_cast<QAbstractButton*>(c);
        const bool pointing = c->testAttribute(Qt::WA_SetCursor) && c->cursor().shape() == Qt::PointingHandCursor;
        if (!button && !pointing)
            continue;
        if (button && button->isCheckable() && (button->autoExclusive() || button->group()))
            continue;
        if (c->property(FocusRing::kArrowKeyItem).toBool())
            continue; // a row of a list the arrows move through; the list is one Tab stop
        if (auto* card = qobject_cast<StatCard*>(c); card && !card->isActionable())
            continue; // a figure, not a control
        if (QLatin1String(c->metaObject()->className()) == QLatin1String("QLineEditIconButton"))
            continue; // the text field's own clear button; the field is the Tab stop

        out << QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(c->metaObject()->className()),
                                                (button && !button->text().isEmpty() ? button->text() : c->accessibleName()).left(50));
    }
    return out;
}

} // namespace

// Every control of every screen in the gallery that takes a click can be reached with Tab.
TEST(ClickableAudit, EveryClickableControlOfEveryPicturedScreenIsATabStop)
{
    LanguageScope en("en");
    Design::setReduceMotion(true);
    ScreenRegistry::registerBuiltScreens();
    for (const auto& shot : ScreenRegistry::screenshots()) {
        SettingsStore settings{QString()};
        settings.setString(QStringLiteral("drovenkel.language"), QStringLiteral("en"));
        settings.setBool(QStringLiteral("drovenkel.onboardingComplete"), true);
        AppState state(settings, AppServices{});
        shot.fixture(state);
        if (shot.target)
            state.navigate(*shot.target, NavigationSource::programmatic);
        MainWindow window(state);
        QWidget* shown = &window;
        std::unique_ptr<QWidget> host;
        if (shot.gallery) {
            host = std::make_unique<QWidget>();
            auto* layout = new QVBoxLayout(host.get());
            layout->addWidget(shot.gallery(state, host.get()));
            shown = host.get();
        }
        shown->resize(MainWindow::kDefaultSize);
        shown->show();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        const QStringList found = clickableWithoutTabStop(shown);
        EXPECT_TRUE(found.isEmpty()) << shot.name.toStdString() << ": " << found.join(QStringLiteral("; ")).toStdString();
    }
}
