/*
 * Finds the knowledge object for an id and presents it. A request goes to the replaceable lookup
 * or, without one, to a background read, and comes back through a reply that emits answered only
 * if its token is still the newest.
 */
#include "ui/shared/MapExplanation.h"

#include "knowledge/KnowledgeBase.h"
#include "state/TaskHandle.h"
#include "ui/design/UiText.h"
#include "ui/shared/KnowledgeObjectSheet.h"
#include "ui/registry/ScreenRegistry.h"

#include <QPointer>

namespace drovenkel {

namespace {

ExplanationLookup::Lookup& lookup()
{
    static ExplanationLookup::Lookup l;
    return l;
}

void lookUpInKnowledgeBase(QObject* context, const QString& id, ExplanationLookup::Reply reply)
{
    runInBackground(
        context, [id, locale = UiText::locale()] { return KnowledgeBase::shared().object(id, locale); },
        [reply = std::move(reply)](Outcome<std::optional<KnowledgeObject>> out) {
            // A failed lookup is reported like an unknown id: as no object.
            reply(out.ok() ? *out.value : std::nullopt);
        });
}

} // namespace

void ExplanationLookup::setLookup(Lookup l)
{
    lookup() = std::move(l);
}

ExplanationLookup::ExplanationLookup(QObject* parent) : QObject(parent) {}

void ExplanationLookup::request(const QString& id)
{
    // After two quick requests m_latest is 2, so the reply carrying token 1 is dropped even if it
    // arrives last.
    const quint64 token = ++m_latest;
    QPointer<ExplanationLookup> self(this);
    Reply reply = [self, token](std::optional<KnowledgeObject> object) {
        if (self && token == self->m_latest)
            Q_EMIT self->answered(std::move(object));
    };
    if (lookup())
        lookup()(id, std::move(reply));
    else
        lookUpInKnowledgeBase(this, id, std::move(reply));
}

void MapExplanation::present(AppState& state, const KnowledgeObject& object, QWidget* parent)
{
    // A sheet registered with ScreenRegistry takes precedence over the plain one below.
    if (const auto* sheet = ScreenRegistry::knowledgeSheet()) {
        (*sheet)(state, object, std::nullopt, std::nullopt, parent);
        return;
    }
    KnowledgeObjectSheet::present(object, parent);
}

} // namespace drovenkel
