/*
 * Builds a stream by appending LEB128-framed chunks after a one-byte mark, and reads one by
 * validating every frame once into an id to (offset, size) map over the buffer, from which
 * content() cuts each chunk.
 */
#include "PIChunkStream.h"

PIChunkStream& PIChunkStream::addContent(uint32_t id, const PIByteArray& content)
{
    // The mark goes in only before the first chunk.
    if (buffer.isEmpty())
        buffer.append(versionMark);
    writeVInt(buffer, id);
    writeVInt(buffer, uint64_t(content.size()));
    buffer.append(content);
    return *this;
}

void PIChunkStream::writeVInt(PIByteArray& b, uint64_t v)
{
    // Seven bits per byte, low first, high bit set while more follow: 300 becomes AC 02.
    do {
        uint8_t byte = v & 0x7F;
        v >>= 7;
        if (v)
            byte |= 0x80;
        b.append(byte);
    } while (v);
}

bool PIChunkStream::readVInt(PIByteArray& b, uint64_t& v)
{
    uint64_t result = 0;
    const int n = b.size();
    const uint8_t* p = b.constData();
    for (int i = 0; i < n && i < 10; ++i) {
        const uint64_t group = p[i] & 0x7F;
        // The tenth byte may only hold the top bit of a 64-bit number.
        if (i == 9 && group > 1)
            return false;
        result |= group << (7 * i);
        if (!(p[i] & 0x80)) {
            b.consume(i + 1);
            v = result;
            return true;
        }
    }
    return false;
}

bool PIChunkStream::readAll()
{
    // Cleared first so a failed read leaves no lookups.
    index.clear();
    if (buffer.isEmpty() || buffer.at(0) != versionMark)
        return false;
    PIByteArray rest = buffer; // shares the bytes
    rest.consume(1);
    std::map<uint32_t, std::pair<int, int>> found;
    while (!rest.isEmpty()) {
        uint64_t id = 0, size = 0;
        if (!readVInt(rest, id) || !readVInt(rest, size))
            return false;
        // Bounding size by what is left also keeps int(size) in range.
        if (id > UINT32_MAX || size > uint64_t(rest.size()))
            return false;
        // Offset counts from the start of buffer's readable bytes, which is how content() passes
        // it to mid().
        const int offset = buffer.size() - rest.size();
        found.emplace(uint32_t(id), std::make_pair(offset, int(size)));
        rest.consume(int(size));
    }
    index = std::move(found);
    return true;
}

PIByteArray PIChunkStream::content(uint32_t id) const
{
    auto it = index.find(id);
    return it == index.end() ? PIByteArray() : buffer.mid(it->second.first, it->second.second);
}
