/*
 * Keeps the most recent digests first and stores them as the magic, the build tag's digest, one
 * count byte and the digests. decode gives an empty set when the tag, the length or the count does
 * not match, or a digest repeats.
 */
#include "ZV_form_verdicts.h"

#include "ZV_buildinfo.h"

#include <QCryptographicHash>

namespace {

// The stored set: the magic, the build's tag, a count, then the digests, most recent first.
const QByteArray magic = QByteArrayLiteral("ZVFV\x01");
// The header is 5 bytes of magic, 32 of tag and 1 of count, 38 in all; a full set of 64 takes 38 +
// 2048 = 2086 bytes.
const int headerSize = 5 + FormVerdicts::digestSize + 1;

// This build of the panel on this Qt.
const QByteArray& buildTag()
{
    static const QByteArray tag =
        FormVerdicts::digestOfBytes(QByteArray(ZV_VERSION " " ZV_BUILD_DATE " " ZV_BUILD_ARCH " Qt ") + qVersion());
    return tag;
}

} // namespace

QByteArray FormVerdicts::digestOf(const QByteArray& form, const QByteArray& bundleDigest)
{
    return digestOfBytes(digestOfBytes(form) + bundleDigest);
}

QByteArray FormVerdicts::digestOfBytes(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

bool FormVerdicts::addPassed(const QByteArray& digest)
{
    if (!passed.isEmpty() && passed.first() == digest)
        return false;
    // Taking out an older copy before prepending moves a digest to the front, so it is never held
    // twice.
    passed.removeAll(digest);
    passed.prepend(digest);
    while (passed.size() > maxCount)
        passed.removeLast();
    return true;
}

QByteArray FormVerdicts::encode() const
{
    QByteArray bytes = magic + buildTag();
    // One byte is enough, since the list never holds more than maxCount (64).
    bytes += char(passed.size());
    for (const QByteArray& d : passed)
        bytes += d;
    return bytes;
}

FormVerdicts FormVerdicts::decode(const QByteArray& bytes)
{
    FormVerdicts read;
    if (bytes.size() < headerSize || !bytes.startsWith(magic) || bytes.mid(magic.size(), digestSize) != buildTag())
        return read;
    const int count = quint8(bytes.at(headerSize - 1));
    if (count > maxCount || bytes.size() != headerSize + count * digestSize)
        return read;
    for (int i = 0; i < count; ++i) {
        const QByteArray d = bytes.mid(headerSize + i * digestSize, digestSize);
        // A repeated digest refuses the whole set rather than keeping the part read so far.
        if (read.passed.contains(d))
            return FormVerdicts();
        read.passed.append(d);
    }
    return read;
}
