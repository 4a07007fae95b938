// The text of a device revision, with the texts of its special values from the string table.
#include "model/RevisionText.h"

#include "model/Format.h"
#include "model/StringTable.h"

std::wstring RevisionText(uint16_t revision)
{
    switch (revision) {
    case 0:
        return LoadStringResource(IDS_REVISION_UNKNOWN);
    case 999:
        return LoadStringResource(IDS_REVISION_NA);
    case 0xFFFE:
        return LoadStringResource(IDS_REVISION_LOADING);
    default:
        return Format(L"%02u.%02u", revision / 100u, revision % 100u);
    }
}
