/*
 * Derives keys and enciphers through PICrypt with the stored key; until a 32-byte key is set, both
 * directions return empty arrays.
 */
#include "PIEthUtilBase.h"

#include "PICrypt.h"

PIByteArray PIEthUtilBase::createCryptKey(const PIString& phrase)
{
    return PICrypt::hash(phrase);
}

PIByteArray PIEthUtilBase::cryptData(const PIByteArray& data) const
{
    return PICrypt::crypt(data, cryptKey);
}

PIByteArray PIEthUtilBase::decryptData(const PIByteArray& data, bool* ok) const
{
    return PICrypt::decrypt(data, cryptKey, ok);
}
