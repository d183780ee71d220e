#include "ui/shared/KnowledgeObjectsLoader.h"

#include "knowledge/KnowledgeBase.h"
#include "ui/design/UiText.h"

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
    // In the window's language, taken here on the main thread.
    return QtConcurrent::run([locale = UiText::locale()] { return KnowledgeBase::shared().allObjects(locale); });
}

void setSource(std::function<QFuture<std::vector<KnowledgeObject>>()> s)
{
    source() = std::move(s);
}

} // namespace drovenkel::KnowledgeObjectsLoader
