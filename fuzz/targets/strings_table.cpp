// Localisation tables in the ".strings" form.
#include "FuzzTarget.h"
#include "l10n/StringsTable.h"

using namespace drovenkel;

DROVENKEL_FUZZ_TARGET(strings_table)
{
    fuzz::scratchFolder();
    (void)StringsTable::parse(fuzz::bytes(data, size));
    return 0;
}
