// Reading a fuzz input piece by piece. Every read past the end gives zeros or
// nothing, so a target never needs to check the length itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class FuzzBytes {
public:
    FuzzBytes(const uint8_t *data, size_t size) : data(data), size(size) {}

    bool Empty() const { return offset >= size; }
    size_t Left() const { return size - offset; }

    uint8_t Byte() { return offset < size ? data[offset++] : 0; }
    uint16_t Word()
    {
        const uint16_t low = Byte();
        return static_cast<uint16_t>(low | (Byte() << 8));
    }
    // At most count bytes, fewer at the end of the input.
    std::vector<uint8_t> Take(size_t count)
    {
        if (count > Left()) {
            count = Left();
        }
        std::vector<uint8_t> bytes(data + offset, data + offset + count);
        offset += count;
        return bytes;
    }
    std::vector<uint8_t> Rest() { return Take(Left()); }

private:
    const uint8_t *data;
    size_t size;
    size_t offset = 0;
};

// The chunk form shared by the targets that take several messages from one
// input: a flags byte, a 16-bit little-endian length and that many bytes.
struct FuzzChunk {
    uint8_t flags = 0;
    std::vector<uint8_t> bytes;
};

inline bool NextChunk(FuzzBytes &input, FuzzChunk &chunk)
{
    if (input.Empty()) {
        return false;
    }
    chunk.flags = input.Byte();
    chunk.bytes = input.Take(input.Word());
    return true;
}

inline void AppendChunk(std::vector<uint8_t> &out, uint8_t flags, const std::vector<uint8_t> &bytes)
{
    out.push_back(flags);
    out.push_back(static_cast<uint8_t>(bytes.size() & 0xFF));
    out.push_back(static_cast<uint8_t>((bytes.size() >> 8) & 0xFF));
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// Flags of a chunk that stands for one frame.
constexpr uint8_t FUZZ_CHUNK_RAW = 0x01;     // the bytes as they are, not framed
constexpr uint8_t FUZZ_CHUNK_RESULT = 0x80;  // no bytes: the transport fails (timeout and the like)
