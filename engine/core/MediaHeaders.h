#pragma once
// What a picture or sound file says about itself, read from its first bytes before anything is
// decoded: a file that claims a 60000 px picture or a gigabyte of samples is refused in
// microseconds instead of being decoded into all the memory a tablet has.
#include <cstddef>
#include <cstdint>
#include <string>

namespace eng {

constexpr int kMaxPictureSide = 8192;
constexpr uint64_t kMaxPictureBytes = 64ull << 20;  // decoded, four bytes a pixel
constexpr uint64_t kMaxSoundBytes = 64ull << 20;    // sample data as stored

struct PictureHeader {
  int width = 0;
  int height = 0;
};

struct SoundHeader {
  int format = 0;  // 1: integer PCM
  int channels = 0;
  int rate = 0;
  int bits = 0;
  int blockAlign = 0;
  uint64_t dataOffset = 0;  // where the samples start in the file
  uint64_t dataBytes = 0;
};

// Both read from the start of the file (`bytes`, of which `size` were read; `fileSize` is the
// whole file's) and throw DataError with `what` and the reason when the file is not of that
// kind, is cut short, or is beyond the limits above.
PictureHeader readPngHeader(const uint8_t* bytes, size_t size, uint64_t fileSize, const std::string& what);
SoundHeader readWavHeader(const uint8_t* bytes, size_t size, uint64_t fileSize, const std::string& what);

// Reads the first bytes of a file for the two above (enough for any header we read).
std::string fileHead(const std::string& path, uint64_t& fileSize);

}  // namespace eng
