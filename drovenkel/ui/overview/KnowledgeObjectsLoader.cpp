/*
 * Delivers all knowledge objects as a future, so the caller need not wait. Without a source the
 * knowledge base is read on a pool thread; setSource() replaces that path, and an empty function
 * restores it.
 */
#include "ui/overview/KnowledgeObjectsLoader.h"

#include "knowledge/KnowledgeBase.h"

#include <QtConcurrent/QtConcurrentRun>

namespace drovenkel::KnowledgeObjectsLoader {

namespace {

std::function<QFuture<std::vector<KnowledgeObject>>()>& source()
{
    static std::function<QFuture<std::vector<KnowledgeObject>>()> s;
    return s;
}

} // namespace

QFuture<std::vector<KnowledgeObject>> loadAll()
{
    if (source())
        return source()();
    return QtConcurrent::run([] { return KnowledgeBase::shared().allObjects(); });
}

void setSource(std::function<QFuture<std::vector<KnowledgeObject>>()> s)
{
    source() = std::move(s);
}

} // namespace drovenkel::KnowledgeObjectsLoader
