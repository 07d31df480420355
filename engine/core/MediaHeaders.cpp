/*
 * Picks the size of a PNG or the sample format of a WAV out of a file's leading bytes, without
 * decoding anything. fileHead supplies the buffer and the whole file's length, and a caller hands
 * both to readPngHeader or readWavHeader. The two lengths play different parts: `size` bounds what
 * may be read from the buffer, `fileSize` tells whether the file itself is long enough. A check
 * that fails in either reader ends in refuse, which throws.
 */
#include "engine/core/MediaHeaders.h"

#include <cstring>
#include <fstream>

#include "engine/core/Errors.h"

namespace eng {

namespace {

// Enough for a PNG's IHDR and a WAV's chunks before its data (tools put metadata there).
constexpr size_t kHeadBytes = 64 * 1024;

// Bytes are widened before the shift: a plain byte promotes to int, and 0x80 << 24 does not fit in
// one.
uint32_t be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
uint32_t le32(const uint8_t* p) {
  return (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

[[noreturn]] void refuse(const std::string& what, const std::string& why) { throw DataError(what + ": " + why); }

}  // namespace

std::string fileHead(const std::string& path, uint64_t& fileSize) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) throw DataError("cannot open " + path);
  // Opened at its end, the stream's position is the length. A failed tellg gives -1, which becomes
  // 0 and is later refused as an empty file.
  std::streamoff end = in.tellg();
  fileSize = end > 0 ? static_cast<uint64_t>(end) : 0;
  in.seekg(0);
  std::string head(static_cast<size_t>(std::min<uint64_t>(fileSize, kHeadBytes)), '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  // A read that falls short shrinks the buffer, so no filler zeros pass for file content.
  head.resize(static_cast<size_t>(in.gcount()));
  return head;
}

PictureHeader readPngHeader(const uint8_t* b, size_t size, uint64_t fileSize, const std::string& what) {
  static const uint8_t kMagic[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (fileSize == 0) refuse(what, "the file is empty");
  if (size < 8 || std::memcmp(b, kMagic, 8) != 0) refuse(what, "not a PNG picture (its first bytes are not a PNG's)");
  // The first chunk must be IHDR: length 13, then width and height.
  if (size < 33) refuse(what, "the PNG is cut short before its size");
  if (be32(b + 8) != 13 || std::memcmp(b + 12, "IHDR", 4) != 0) refuse(what, "the PNG has no header chunk first");
  uint32_t w = be32(b + 16), h = be32(b + 20);
  if (w == 0 || h == 0)
    refuse(what, "the PNG claims a size of " + std::to_string(w) + " x " + std::to_string(h) + " px");
  // Checked while still unsigned, before the cast to int, and multiplied in 64 bits so the product
  // cannot wrap. 4096 x 4096 x 4 is exactly the byte limit and passes; 8192 x 8192 passes the side
  // limit but needs 256 MB.
  if (w > static_cast<uint32_t>(kMaxPictureSide) || h > static_cast<uint32_t>(kMaxPictureSide) ||
      uint64_t{w} * h * 4 > kMaxPictureBytes)
    refuse(what, "the PNG claims " + std::to_string(w) + " x " + std::to_string(h) +
                     " px, more than a picture may be (" + std::to_string(kMaxPictureSide) + " px a side, " +
                     std::to_string(kMaxPictureBytes >> 20) + " MB decoded)");
  // Something must follow the header: at least its CRC and one more chunk.
  if (fileSize < 33 + 12) refuse(what, "the PNG is cut short after its header");
  return {static_cast<int>(w), static_cast<int>(h)};
}

SoundHeader readWavHeader(const uint8_t* b, size_t size, uint64_t fileSize, const std::string& what) {
  if (fileSize == 0) refuse(what, "the file is empty");
  if (size < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0)
    refuse(what, "not a WAV sound (its first bytes are not RIFF/WAVE)");
  SoundHeader h;
  bool haveFormat = false;
  // Chunks: a four-letter name, a little-endian length, the body padded to an even length.
  uint64_t at = 12;
  while (true) {
    // Either the file ends here, or it goes on past the part that was read; the two get different
    // messages.
    if (at + 8 > size) {
      if (at + 8 > fileSize) refuse(what, haveFormat ? "the WAV has no sample data" : "the WAV has no format chunk");
      refuse(what, "the WAV's sample data starts too far into the file");
    }
    const uint8_t* c = b + at;
    uint64_t len = le32(c + 4);
    if (std::memcmp(c, "fmt ", 4) == 0) {
      // Only the first 16 body bytes are used, so a longer format chunk is accepted and its rest
      // skipped.
      if (len < 16 || at + 8 + 16 > size) refuse(what, "the WAV's format chunk is cut short");
      h.format = le16(c + 8);
      h.channels = le16(c + 10);
      // A stored rate above the int range turns negative here and fails the lower bound below.
      h.rate = static_cast<int>(le32(c + 12));
      h.blockAlign = le16(c + 20);
      h.bits = le16(c + 22);
      if (h.channels < 1 || h.channels > 8 || h.rate < 1000 || h.rate > 384000 || h.bits == 0 || h.bits > 64)
        refuse(what, "the WAV's format is not one a sound can have (" + std::to_string(h.channels) + " channels, " +
                         std::to_string(h.rate) + " Hz, " + std::to_string(h.bits) + " bits)");
      haveFormat = true;
    } else if (std::memcmp(c, "data", 4) == 0) {
      if (!haveFormat) refuse(what, "the WAV's sample data comes before its format");
      h.dataBytes = len;
      h.dataOffset = at + 8;
      if (len == 0) refuse(what, "the WAV holds no samples");
      if (len > kMaxSoundBytes)
        refuse(what, "the WAV claims " + std::to_string(len) + " bytes of samples, more than a sound may have (" +
                         std::to_string(kMaxSoundBytes >> 20) + " MB)");
      if (at + 8 + len > fileSize)
        refuse(what, "the WAV is cut short (" + std::to_string(len) + " bytes of samples claimed, " +
                         std::to_string(fileSize - at - 8) + " there)");
      return h;
    }
    // The pad byte is not counted in len: a 5-byte body moves on by 8 + 5 + 1 = 14. Each round
    // advances at least 8 bytes, so the loop ends.
    at += 8 + len + (len & 1);
  }
}

}  // namespace eng
