// Feeds the key store reader whatever the setting "keys" may hold. A store that reads must write back to
// a value that reads to the same store.
#include "ZV_keystore.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const KeyStore keys = decodeKeyStore(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    if (decodeKeyStore(encodeKeyStore(keys)) != keys)
        std::abort();
    return 0;
}
