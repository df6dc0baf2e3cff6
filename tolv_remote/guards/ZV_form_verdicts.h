#pragma once

#include <QByteArray>
#include <QList>

// The forms that passed the form checker and were then shown by the panel, each known by a digest of the form
// with the bundle it drew on: such a form is shown again without a trial. The digest is SHA-256, which a
// server cannot match with another form of its choosing. The most recent maxCount are kept, and only under
// the build that gave them: another build's guards, or another Qt, may build the same form differently.
class FormVerdicts {
public:
    static constexpr int maxCount = 64;
    static constexpr int digestSize = 32;
    // A bound above an encoded set, enciphered or not, which a reader of the stored bytes never goes past.
    static constexpr int maxEncodedSize = 4096;

    // The digest of a form's text with the registered bundle's digest (that of no bytes without one).
    static QByteArray digestOf(const QByteArray& form, const QByteArray& bundleDigest);
    static QByteArray digestOfBytes(const QByteArray& bytes);

    bool hasPassed(const QByteArray& digest) const { return passed.contains(digest); }
    // Puts the digest first, the one passed or shown least recently going past maxCount; false when it was
    // first already, so that nothing changed.
    bool addPassed(const QByteArray& digest);
    int count() const { return int(passed.size()); }

    QByteArray encode() const;
    // An empty set for bytes another build wrote, or that encode() did not write.
    static FormVerdicts decode(const QByteArray& bytes);

private:
    // Most recent first, each digestSize bytes, none twice.
    QList<QByteArray> passed;
};
