#pragma once

#include "knowledge/KnowledgeObject.h"

#include <QFuture>
#include <functional>
#include <vector>

namespace drovenkel {

// Reads every knowledge object of the shared knowledge base off the main thread, by display
// name. The help and the cause drill-down wait for it; tests replace the source.
namespace KnowledgeObjectsLoader {

QFuture<std::vector<KnowledgeObject>> loadAll();
// Replaces the source; an empty function restores the shared knowledge base.
void setSource(std::function<QFuture<std::vector<KnowledgeObject>>()> source);

} // namespace KnowledgeObjectsLoader
} // namespace drovenkel
