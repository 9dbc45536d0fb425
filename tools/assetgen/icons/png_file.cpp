/*
 * Writes a picture as a PNG file built whole in memory before one write: the signature, an IHDR
 * chunk with the enlarged size and 8-bit RGBA format, one IDAT chunk holding a zlib stream of
 * stored deflate blocks of the rows, and an empty IEND. Each chunk ends with a CRC-32 of its type
 * and data, and the zlib stream ends with the Adler-32 of the uncompressed rows.
 */
#include "png_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::uint8_t kTrueColourAlpha = 6;
constexpr std::size_t kLargestStoredBlock = 65535;  // bytes: a stored block's length is 16 bits

// Table-driven CRC-32 over data from index from to the end; the table is built once, on the first
// call.
std::uint32_t crc32(const Bytes& data, std::size_t from) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> made{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int bit = 0; bit < 8; ++bit) {
                c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            }
            made[n] = c;
        }
        return made;
    }();
    std::uint32_t c = 0xffffffffu;
    for (std::size_t i = from; i < data.size(); ++i) {
        c = table[(c ^ data[i]) & 0xff] ^ (c >> 8);
    }
    return c ^ 0xffffffffu;
}

std::uint32_t adler32(const Bytes& data) {
    constexpr std::uint32_t kModulus = 65521;
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (std::uint8_t byte : data) {
        // Both sums are reduced after every byte, so neither can overflow 32 bits; b fills the
        // high half of the result.
        a = (a + byte) % kModulus;
        b = (b + a) % kModulus;
    }
    return b << 16 | a;
}

void putBigEndian(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

void putChunk(Bytes& out, const char (&type)[5], const Bytes& data) {
    putBigEndian(out, static_cast<std::uint32_t>(data.size()));
    std::size_t typeStart = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    // The CRC starts at typeStart, so it covers the type and data but not the length field.
    putBigEndian(out, crc32(out, typeStart));
}

// The rows as the format has them: each starts with its filter type, 0 (none).
Bytes scanlines(const Picture& picture, int scale) {
    Bytes rows;
    for (int y = 0; y < picture.height * scale; ++y) {
        rows.push_back(0);
        for (int x = 0; x < picture.width * scale; ++x) {
            // Integer division maps each output pixel back to its source pixel: with scale 3,
            // output columns 0, 1 and 2 all read source column 0.
            const Rgb& colour = picture.pixels[(y / scale) * picture.width + x / scale];
            // Only an exact match with the mask colour becomes transparent black; every other
            // pixel is fully opaque.
            bool mask = colour.red == kMaskRgb.red && colour.green == kMaskRgb.green &&
                        colour.blue == kMaskRgb.blue;
            if (mask) {
                rows.insert(rows.end(), {0, 0, 0, 0});
            } else {
                rows.insert(rows.end(), {static_cast<std::uint8_t>(colour.red),
                                         static_cast<std::uint8_t>(colour.green),
                                         static_cast<std::uint8_t>(colour.blue), 255});
            }
        }
    }
    return rows;
}

// A zlib stream of stored (uncompressed) deflate blocks.
Bytes zlibStored(const Bytes& data) {
    Bytes out = {0x78, 0x01};
    std::size_t at = 0;
    // A do-while, so empty data still gets one final, empty block; 150000 bytes become blocks of
    // 65535, 65535 and 19930, only the last flagged final.
    do {
        std::size_t length = std::min(kLargestStoredBlock, data.size() - at);
        bool last = at + length == data.size();
        out.push_back(last ? 1 : 0);
        out.push_back(static_cast<std::uint8_t>(length));
        out.push_back(static_cast<std::uint8_t>(length >> 8));
        // Each stored block's header holds its length and the length's one's complement, low byte
        // first.
        out.push_back(static_cast<std::uint8_t>(~length));
        out.push_back(static_cast<std::uint8_t>(~length >> 8));
        out.insert(out.end(), data.begin() + at, data.begin() + at + length);
        at += length;
    } while (at < data.size());
    putBigEndian(out, adler32(data));
    return out;
}

}  // namespace

bool writePng(const std::string& path, const Picture& picture, int scale) {
    Bytes header;
    putBigEndian(header, static_cast<std::uint32_t>(picture.width * scale));
    putBigEndian(header, static_cast<std::uint32_t>(picture.height * scale));
    // 8 bits a sample; deflate, filter method 0, no interlace.
    header.insert(header.end(), {8, kTrueColourAlpha, 0, 0, 0});

    Bytes file(std::begin(kSignature), std::end(kSignature));
    putChunk(file, "IHDR", header);
    putChunk(file, "IDAT", zlibStored(scanlines(picture, scale)));
    putChunk(file, "IEND", {});

    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()),
              static_cast<std::streamsize>(file.size()));
    // flush reports whether the stream is still good, so a file that could not be opened or
    // written also gives false.
    return static_cast<bool>(out.flush());
}
