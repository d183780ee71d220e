// A knowledge pack folder: the pack document and its localisation, decoded, validated and
// resolved into objects as the knowledge base does. The input before the first NUL byte is
// "pack.json", the rest "locales/en.json" (the whole input for both when there is no NUL).
#include "FuzzTarget.h"
#include "knowledge/KnowledgeBase.h"
#include "knowledge/KnowledgePackLoader.h"
#include "knowledge/KnowledgePackValidator.h"

#include <QLocale>
#include <exception>

using namespace drovenkel;

DROVENKEL_FUZZ_TARGET(knowledge_pack)
{
    const QString folder = fuzz::freshFolder();
    const QByteArray input = fuzz::bytes(data, size);
    const qsizetype split = input.indexOf('\0');
    fuzz::writeFile(folder, QStringLiteral("pack.json"), split < 0 ? input : input.left(split));
    fuzz::writeFile(folder, QStringLiteral("locales/en.json"), split < 0 ? input : input.mid(split + 1));
    try {
        LoadedKnowledgePack pack = KnowledgePackLoader::loadPack(folder);
        (void)KnowledgePackValidator::validate(pack);
        std::vector<LoadedKnowledgePack> packs;
        packs.push_back(std::move(pack));
        const KnowledgeBase base(std::move(packs), QLocale(QLocale::English));
    } catch (const std::exception&) {
        // a pack that cannot be loaded is refused with an error
    }
    return 0;
}
