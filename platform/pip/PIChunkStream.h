#pragma once

#include "PIByteArray.h"

#include <cstdint>
#include <map>
#include <utility>

// Chunk stream of version 2: a version mark 0x82, then chunks of (id, size, content), id and size as
// unsigned LEB128. Writers append chunks; readers index the whole stream once with readAll() and then
// look chunks up by id, in any order.
class PIChunkStream {
public:
    static constexpr uint8_t versionMark = 0x82;

    // An empty stream to write into.
    PIChunkStream() = default;
    // A stream to read: call readAll() before looking anything up.
    explicit PIChunkStream(const PIByteArray& data) : buffer(data) {}

    // Appends one chunk whose content is value as the byte stream operators write it.
    template <typename T>
    PIChunkStream& add(uint32_t id, const T& value)
    {
        PIByteArray content;
        content << value;
        return addContent(id, content);
    }
    PIChunkStream& addContent(uint32_t id, const PIByteArray& content);
    const PIByteArray& data() const { return buffer; }

    static void writeVInt(PIByteArray& b, uint64_t v);
    // Consumes one LEB128 number; false (nothing consumed) when it is cut off or longer than 64 bits.
    static bool readVInt(PIByteArray& b, uint64_t& v);

    // Indexes every chunk; false when the mark is missing or a size runs past the end. The first of
    // two chunks with the same id wins.
    bool readAll();
    bool contains(uint32_t id) const { return index.count(id) != 0; }
    // The content of a chunk, empty when it is missing.
    PIByteArray content(uint32_t id) const;

private:
    PIByteArray buffer;
    std::map<uint32_t, std::pair<int, int>> index; // id -> offset, size
};
