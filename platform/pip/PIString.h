/*
 * A value type wrapping one QString, text, that holds all of its state. Most methods forward to
 * QString. Results come back through the implicit QString constructor, so members can return
 * QString expressions directly. Constructors taking char pointers or std::string decode UTF-8,
 * while fromAscii and toAscii use Latin-1. The const methods return new texts, while the editing
 * ones change text in place and return *this for chaining. Indices, sizes and at() count UTF-16
 * code units, so a character outside the basic plane occupies two positions.
 */
#pragma once

#include <QString>

#include <cstdint>
#include <ostream>
#include <string>

class PIByteArray;
class PIStringList;

// Text of 16-bit characters (UTF-16 code units), the base layer's string type.
class PIString {
public:
    PIString() = default;
    PIString(const char* utf8);
    PIString(const std::string& utf8);
    // Implicit on purpose: the .cpp and the inline members below return QString results as
    // PIString.
    PIString(const QString& s) : text(s) {}
    PIString(char16_t c);

    static PIString fromUTF8(const char* data, int size = -1);
    static PIString fromUTF8(const PIByteArray& data);
    static PIString fromAscii(const char* data, int size = -1);
    static PIString fromNumber(long long n, int base = 10);
    static PIString fromNumber(unsigned long long n, int base = 10);
    // Without the int and unsigned overloads, an int argument would be ambiguous between the long
    // long, unsigned long long and double versions.
    static PIString fromNumber(int n, int base = 10) { return fromNumber(static_cast<long long>(n), base); }
    static PIString fromNumber(unsigned n, int base = 10)
    {
        return fromNumber(static_cast<unsigned long long>(n), base);
    }
    static PIString fromNumber(double n, char format = 'g', int precision = 6);
    // "512 B", "1.5 KiB", "3.2 MiB", "1.0 GiB": one decimal above bytes.
    static PIString readableSize(long long bytes);

    int size() const { return text.size(); }
    int length() const { return text.size(); }
    bool isEmpty() const { return text.isEmpty(); }
    void clear() { text.clear(); }
    void resize(int n) { text.resize(n); }
    // Returns a single code unit; a surrogate pair is read as two separate values.
    char16_t at(int i) const { return text.at(i).unicode(); }
    char16_t operator[](int i) const { return at(i); }
    // The pointer belongs to text and is only valid until the text is next changed.
    const char16_t* utf16() const { return reinterpret_cast<const char16_t*>(text.utf16()); }
    // Appends n raw code units; char16_t and QChar are both 16 bits wide, which makes the cast
    // line up.
    void append(const char16_t* units, int n) { text.append(reinterpret_cast<const QChar*>(units), n); }

    PIByteArray toUTF8() const;
    std::string toStdString() const { return text.toStdString(); }
    // Latin-1 bytes; characters above 255 become '?'.
    PIByteArray toAscii() const;
    const QString& toQString() const { return text; }

    // 32-bit FNV-1a over the UTF-16 code units as little-endian bytes; travels on the wire.
    uint32_t hash() const;

    PIString trimmed() const { return text.trimmed(); }
    PIString& trim()
    {
        text = text.trimmed();
        return *this;
    }
    PIString toLowerCase() const { return text.toLower(); }
    PIString toUpperCase() const { return text.toUpper(); }
    PIString left(int n) const { return text.left(n); }
    PIString right(int n) const { return text.right(n); }
    PIString mid(int start, int n = -1) const { return text.mid(start, n); }
    // Removes n characters from the end.
    PIString& cutRight(int n);
    // Removes n characters from the start.
    PIString& cutLeft(int n);
    // Returns -1 when what does not occur at or after from.
    int find(const PIString& what, int from = 0) const { return text.indexOf(what.text, from); }
    int findLast(const PIString& what) const { return text.lastIndexOf(what.text); }
    bool contains(const PIString& what) const { return text.contains(what.text); }
    bool startsWith(const PIString& what) const { return text.startsWith(what.text); }
    bool endsWith(const PIString& what) const { return text.endsWith(what.text); }
    PIString& replaceAll(const PIString& what, const PIString& with);
    // With keepEmpty, "a,,b" split on "," gives "a", "", "b"; without it, it gives "a", "b".
    PIStringList split(const PIString& separator, bool keepEmpty = true) const;

    // Base comes before ok, unlike QString. On failure ok is set false and 0 is returned.
    int toInt(int base = 10, bool* ok = nullptr) const { return text.toInt(ok, base); }
    long long toLLong(int base = 10, bool* ok = nullptr) const { return text.toLongLong(ok, base); }
    unsigned toUInt(int base = 10, bool* ok = nullptr) const { return text.toUInt(ok, base); }
    double toDouble(bool* ok = nullptr) const { return text.toDouble(ok); }
    bool toBool() const;

    PIString& operator+=(const PIString& o)
    {
        text += o.text;
        return *this;
    }
    // Same as +=, so that s << "a" << "b" chains.
    PIString& operator<<(const PIString& o)
    {
        text += o.text;
        return *this;
    }
    // Appends n as decimal digits.
    PIString& operator<<(int n)
    {
        text += QString::number(n);
        return *this;
    }
    friend PIString operator+(const PIString& a, const PIString& b) { return PIString(a.text + b.text); }
    // The char pointer is decoded as UTF-8 through the const char* constructor.
    friend PIString operator+(const PIString& a, const char* b) { return a + PIString(b); }
    friend PIString operator+(const char* a, const PIString& b) { return PIString(a) + b; }
    friend bool operator==(const PIString& a, const PIString& b) { return a.text == b.text; }
    friend bool operator!=(const PIString& a, const PIString& b) { return a.text != b.text; }
    // Orders by UTF-16 code unit values, which is enough to use PIString as a std::map or std::set
    // key.
    friend bool operator<(const PIString& a, const PIString& b) { return a.text < b.text; }
    friend bool operator==(const PIString& a, const char* b) { return a == PIString(b); }
    friend bool operator!=(const PIString& a, const char* b) { return !(a == PIString(b)); }

private:
    QString text;
};

std::ostream& operator<<(std::ostream& s, const PIString& v);
