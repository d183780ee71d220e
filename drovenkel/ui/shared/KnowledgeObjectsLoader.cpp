/*
 * Starts one background read of the knowledge objects and hands back a future at once, unless a
 * replacement source is set, which then supplies the future itself.
 */
#include "ui/shared/KnowledgeObjectsLoader.h"

#include "knowledge/KnowledgeBase.h"
#include "platform/WorkerPool.h"
#include "ui/design/UiText.h"

#include <QPromise>
#include <exception>
#include <memory>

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
    // QPromise can only be moved; sharing it lets the task be copied and keeps the promise alive
    // until the task has run.
    auto promise = std::make_shared<QPromise<std::vector<KnowledgeObject>>>();
    QFuture<std::vector<KnowledgeObject>> future = promise->future();
    promise->start();
    // In the window's language, taken here on the main thread.
    WorkerPool::background().start([promise, locale = UiText::locale()] {
        try {
            promise->addResult(KnowledgeBase::shared().allObjects(locale));
        } catch (...) {
            // A failure travels to the waiter through the future instead of escaping into the
            // worker thread.
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

void setSource(std::function<QFuture<std::vector<KnowledgeObject>>()> s)
{
    source() = std::move(s);
}

} // namespace drovenkel::KnowledgeObjectsLoader
