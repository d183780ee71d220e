#include "platform/DefaultApplication.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace drovenkel {

namespace {
std::function<bool(const QUrl&)>& hook()
{
    static std::function<bool(const QUrl&)> h;
    return h;
}
} // namespace

void setDefaultApplicationHook(std::function<bool(const QUrl&)> h) { hook() = std::move(h); }

bool openWithDefaultApplication(const QUrl& url)
{
    // A removed file would otherwise hand the desktop an error dialog of its own.
    if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile()))
        return false;
    if (hook())
        return hook()(url);
    return QDesktopServices::openUrl(url);
}

} // namespace drovenkel
