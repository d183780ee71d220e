// The file search index, a binary property list the program keeps in its data folder.
#include "FuzzTarget.h"
#include "persistence/FileSearchIndexStore.h"

using namespace drovenkel;

DROVENKEL_FUZZ_TARGET(search_index)
{
    fuzz::scratchFolder();
    (void)FileSearchIndexStore::decode(fuzz::bytes(data, size));
    return 0;
}
