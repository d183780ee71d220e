#pragma once

#include "knowledge/KnowledgeObject.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace drovenkel {

class AppState;

// The explanation of an id on the storage map: asks the knowledge base off the main thread
// and reports the answer of the newest request only, so that a slow earlier answer never
// replaces a later one. An answer for a request made before the owner was gone is dropped.
class ExplanationLookup : public QObject {
    Q_OBJECT
public:
    using Reply = std::function<void(std::optional<KnowledgeObject>)>;
    // Looks the id up and calls the reply on the main thread, later. Tests replace it.
    using Lookup = std::function<void(const QString& id, Reply reply)>;
    static void setLookup(Lookup lookup);

    explicit ExplanationLookup(QObject* parent = nullptr);
    void request(const QString& id);

Q_SIGNALS:
    // The answer of the newest request: the object, or none when nothing explains the id.
    void answered(std::optional<drovenkel::KnowledgeObject> object);

private:
    quint64 m_latest = 0;
};

namespace MapExplanation {
// Presents the explanation sheet of `object` over `parent` (no byte count, no insight).
void present(AppState& state, const KnowledgeObject& object, QWidget* parent);
} // namespace MapExplanation

} // namespace drovenkel
