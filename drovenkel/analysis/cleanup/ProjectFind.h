#pragma once

#include <QString>
#include <QUrl>

namespace drovenkel {

// One developer-project find (the project scanner fills it in); lists match it by its target.
struct ProjectFind {
    QUrl targetURL;
    QString name;
    qint64 size = 0;
};

} // namespace drovenkel
