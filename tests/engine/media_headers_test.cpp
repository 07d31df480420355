// Hostile picture and sound files: each is refused from its header with a message naming the
// file and the reason, without decoding what it claims (a 60000 px picture would need 13 GB).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Assets.h"
#include "engine/core/Errors.h"

namespace fs = std::filesystem;
using namespace eng;

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void put32be(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xff);
}
void put32le(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

long peakKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

struct Hostile {
  const char* file;
  std::string bytes;
  const char* error;  // a part of the message
};

TEST(MediaHeaders, HostileFilesAreRefusedFromTheirHeadersNamingFileAndReason) {
  const std::string png = readFile(std::string(LS_SOURCE_DATA_DIR) + "/assets/pictures/cone.png");
  const std::string wav = readFile(std::string(LS_SOURCE_DATA_DIR) + "/assets/sounds/bell.wav");
  ASSERT_GT(png.size(), 100u);
  ASSERT_GT(wav.size(), 1000u);
  std::string huge = png, flat = png, hugeSound = wav, notPng = png;
  put32be(huge, 16, 60000);
  put32be(huge, 20, 60000);
  put32be(flat, 20, 0);
  notPng[1] = 'J';
  put32le(hugeSound, 40, 1u << 30);  // bell.wav's data chunk length: a gigabyte of samples

  const Hostile cases[] = {
      {"pictures/huge.png", huge, "60000 x 60000 px, more than a picture may be"},
      {"pictures/flat.png", flat, "size of"},
      {"pictures/cut.png", png.substr(0, 20), "cut short"},
      {"pictures/header.png", png.substr(0, 33), "cut short"},
      {"pictures/magic.png", notPng, "not a PNG"},
      {"pictures/empty.png", "", "empty"},
      {"sounds/huge.wav", hugeSound, "more than a sound may have"},
      {"sounds/cut.wav", wav.substr(0, wav.size() / 2), "cut short"},
      {"sounds/magic.wav", "OggS" + wav.substr(4), "not a WAV"},
      {"sounds/empty.wav", "", "empty"},
  };
  fs::path dir = fs::temp_directory_path() / ("media_headers_" + std::to_string(::getpid()));
  fs::create_directories(dir / "assets" / "pictures");
  fs::create_directories(dir / "assets" / "sounds");
  for (auto& c : cases) std::ofstream(dir / "assets" / c.file, std::ios::binary) << c.bytes;
  std::ofstream(dir / "assets" / "pictures" / "ok.png", std::ios::binary) << png;

  Assets assets(dir.string());
  const long before = peakKb();
  for (auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::string ref = c.file;
    try {
      if (ref.rfind("pictures/", 0) == 0) {
        assets.sprite("png:" + ref);
        // A size given by the scene does not skip the check.
        assets.sprite("png:" + ref + "@64x64");
      } else {
        assets.clip(ref);
      }
      ADD_FAILURE() << "loaded";
    } catch (const DataError& e) {
      std::string what = e.what();
      EXPECT_NE(what.find((dir / "assets" / ref).string()), std::string::npos) << what;
      EXPECT_NE(what.find(c.error), std::string::npos) << what;
    }
  }
  // Nothing was decoded: the peak grew by far less than one claimed picture.
  EXPECT_LT(peakKb() - before, 64 * 1024);
  EXPECT_EQ(assets.sprite("png:pictures/ok.png")->nativePx.x, 120.f);
  fs::remove_all(dir);
}

TEST(MediaHeaders, SpriteSizesMustBePositive) {
  Assets assets(LS_SOURCE_DATA_DIR);
  for (const char* ref :
       {"shape:rect:#ffffff@-4x2", "shape:rect:#ffffff@0x10", "emoji:🍎@10x-1", "shape:rect:#fff@nanx3"}) {
    SCOPED_TRACE(ref);
    EXPECT_THROW(assets.sprite(ref), DataError);
  }
  EXPECT_EQ(assets.sprite("shape:rect:#ffffff@4x2")->nativePx.x, 4.f);
}

}  // namespace
