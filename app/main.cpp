#include "platform/BuildInfo.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Drovenkel"));
    std::printf("Drovenkel %s (%s)\n", drovenkel::buildinfo::kVersion, drovenkel::buildinfo::kBuildVariant);
    return 0;
}
