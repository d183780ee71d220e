#include "knowledge/KnowledgeBase.h"
#include "platform/BuildInfo.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Drovenkel"));
    std::printf("Drovenkel %s (%s)\n", drovenkel::buildinfo::kVersion, drovenkel::buildinfo::kBuildVariant);

    // Broken bundled knowledge packs are a defect of the build: say which rule failed and stop.
    if (const auto failure = drovenkel::KnowledgeBase::loadShared()) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(*failure));
        return EXIT_FAILURE;
    }
    return 0;
}
