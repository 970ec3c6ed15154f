/*
 * Supplies the defaults of a line source; Count goes through the virtual CountDefault, so
 * overriding that one changes both results.
 */
#include "splinta/settings/CollectionOfStrings.h"

CCollectionOfStrings::~CCollectionOfStrings() = default;

int CCollectionOfStrings::Count()
{
    return CountDefault();
}

int CCollectionOfStrings::CountDefault()
{
    return 0;
}

void CCollectionOfStrings::StringAt(int, std::string& out)
{
    out.clear();
}

void CCollectionOfStrings::Unused11(int) {}

void CCollectionOfStrings::Unused12(int) {}

void CCollectionOfStrings::Unused13() {}
