#include "engine/core/Assets.h"

#include <SDL2/SDL.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/core/MediaHeaders.h"

namespace eng {
namespace fs = std::filesystem;

struct Assets::Cache {
  std::mutex mu;
  std::map<std::string, Sprite> sprites;
  std::map<std::string, AudioClip> clips;
};

struct ClipData::Pending {
  std::mutex mu;
  bool done = false;
  uint64_t offset = 0;
};

void ClipData::decodeLater(uint64_t offset, size_t count) {
  deferred_ = true;
  deferredLength_ = count;
  pending_ = std::make_shared<Pending>();
  pending_->offset = offset;
}

bool ClipData::load() const {
  if (!pending_) return !samples.empty();
  std::lock_guard<std::mutex> lock(pending_->mu);
  if (pending_->done) return !stored_.empty();
  pending_->done = true;
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(pending_->offset));
  stored_.resize(deferredLength_);
  if (!in.read(reinterpret_cast<char*>(stored_.data()),
               static_cast<std::streamsize>(stored_.size() * sizeof(int16_t)))) {
    // Checked when its scene loaded, so the file has changed since: the clip stays silent.
    stored_.clear();
    log::error("sound " + path + ": cannot read its samples any more");
    return false;
  }
  // The file is little-endian, read straight into place.
  if constexpr (std::endian::native == std::endian::big)
    for (int16_t& v : stored_)
      v = static_cast<int16_t>(
          static_cast<uint16_t>((static_cast<uint16_t>(v) >> 8) | (static_cast<uint16_t>(v) << 8)));
  return true;
}

Assets::Assets(std::string dataDir) : dataDir_(std::move(dataDir)), cache_(std::make_shared<Cache>()) {}

Color Assets::parseColor(const std::string& text) {
  std::string h = text;
  if (!h.empty() && h[0] == '#') h = h.substr(1);
  if ((h.size() != 6 && h.size() != 8) || h.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    throw DataError("bad colour \"" + text + "\" (want #rrggbb or #rrggbbaa)");
  auto byte = [&](size_t i) { return static_cast<float>(std::stoi(h.substr(i, 2), nullptr, 16)) / 255.f; };
  return {byte(0), byte(2), byte(4), h.size() == 8 ? byte(6) : 1.f};
}

namespace {
// The process's decoded clips by file and its size and time.
class DecodedClips {
 public:
  AudioClip find(const std::string& stamp) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = clips_.find(stamp);
    return it == clips_.end() ? nullptr : it->second;
  }
  void keep(const std::string& stamp, AudioClip clip) {
    std::lock_guard<std::mutex> lock(mu_);
    // Bounded: the game's own clips fit many times over; files rewritten again and again
    // (a fuzzer's) must not pile up.
    if (bytes_ > kMaxBytes) {
      clips_.clear();
      bytes_ = 0;
    }
    bytes_ += clip->length() * sizeof(float);
    clips_[stamp] = std::move(clip);
  }

 private:
  static constexpr size_t kMaxBytes = 128u << 20;
  std::mutex mu_;
  std::map<std::string, AudioClip> clips_;
  size_t bytes_ = 0;
};

DecodedClips& decodedClips() {
  static DecodedClips d;
  return d;
}

// Splits "body@WxH" into the body and an optional native size in pixels.
std::string splitSize(const std::string& ref, std::string body, Vec2& size, bool& hasSize) {
  auto at = body.rfind('@');
  hasSize = false;
  if (at == std::string::npos) return body;
  std::string dims = body.substr(at + 1);
  auto x = dims.find('x');
  try {
    if (x == std::string::npos) throw std::invalid_argument("x");
    size = {std::stof(dims.substr(0, x)), std::stof(dims.substr(x + 1))};
  } catch (const std::exception&) {
    throw DataError("sprite \"" + ref + "\": bad size \"" + dims + "\" (want @WIDTHxHEIGHT)");
  }
  if (!(size.x > 0) || !(size.y > 0) || !std::isfinite(size.x) || !std::isfinite(size.y))
    throw DataError("sprite \"" + ref + "\": size \"" + dims + "\" must be positive");
  hasSize = true;
  return body.substr(0, at);
}
}  // namespace

Sprite Assets::sprite(const std::string& ref) {
  {
    std::lock_guard<std::mutex> lock(cache_->mu);
    auto it = cache_->sprites.find(ref);
    if (it != cache_->sprites.end()) return it->second;
  }
  auto s = std::make_shared<SpriteData>();
  s->ref = ref;
  auto colon = ref.find(':');
  if (colon == std::string::npos) throw DataError("sprite \"" + ref + "\": want emoji:, png: or shape:");
  std::string kind = ref.substr(0, colon);
  bool hasSize = false;
  std::string body = splitSize(ref, ref.substr(colon + 1), s->nativePx, hasSize);
  if (kind == "emoji") {
    if (body.empty()) throw DataError("sprite \"" + ref + "\": no emoji");
    s->kind = SpriteData::Kind::Emoji;
    s->text = body;
    if (!hasSize) s->nativePx = {128, 128};
  } else if (kind == "png") {
    s->kind = SpriteData::Kind::Png;
    s->path = (fs::path(dataDir_) / "assets" / body).string();
    if (!fs::exists(s->path)) throw DataError("sprite \"" + ref + "\": no file " + s->path);
    // The header alone tells the size, and refuses a file that is no PNG or claims too much
    // before anything is decoded (also when the scene gives the size itself).
    uint64_t fileSize = 0;
    std::string head = fileHead(s->path, fileSize);
    PictureHeader h = readPngHeader(reinterpret_cast<const uint8_t*>(head.data()), head.size(), fileSize,
                                    "sprite \"" + ref + "\" (" + s->path + ")");
    if (!hasSize) s->nativePx = {static_cast<float>(h.width), static_cast<float>(h.height)};
  } else if (kind == "shape") {
    // shape:rect:#rrggbb | shape:round:#rrggbb:radius | shape:ellipse:#rrggbb
    auto c2 = body.find(':');
    std::string shape = body.substr(0, c2);
    std::string rest = c2 == std::string::npos ? "" : body.substr(c2 + 1);
    std::string colour = rest.substr(0, rest.find(':'));
    try {
      s->color = parseColor(colour.empty() ? "#ffffff" : colour);
    } catch (const DataError& e) {
      throw DataError("sprite \"" + ref + "\": " + e.what());
    }
    if (shape == "rect") {
      s->kind = SpriteData::Kind::Rect;
    } else if (shape == "ellipse") {
      s->kind = SpriteData::Kind::Ellipse;
    } else if (shape == "round") {
      s->kind = SpriteData::Kind::RoundRect;
      auto c3 = rest.find(':');
      s->radius = 16;
      if (c3 != std::string::npos) {
        try {
          s->radius = std::stof(rest.substr(c3 + 1));
        } catch (const std::exception&) {
          throw DataError("sprite \"" + ref + "\": bad radius");
        }
      }
    } else {
      throw DataError("sprite \"" + ref + "\": unknown shape \"" + shape + "\" (rect, round, ellipse)");
    }
  } else {
    throw DataError("sprite \"" + ref + "\": unknown kind \"" + kind + "\" (emoji, png, shape)");
  }
  std::lock_guard<std::mutex> lock(cache_->mu);
  cache_->sprites[ref] = s;
  return s;
}

AudioClip Assets::clip(const std::string& ref) {
  {
    std::lock_guard<std::mutex> lock(cache_->mu);
    auto it = cache_->clips.find(ref);
    if (it != cache_->clips.end()) return it->second;
  }
  auto c = std::make_shared<ClipData>();
  c->path = (fs::path(dataDir_) / "assets" / ref).string();
  c->name = fs::path(ref).stem().string();
  if (!fs::exists(c->path)) throw DataError("sound \"" + ref + "\": no file " + c->path);
  // Decoded clips are shared by every world of the process while their file is unchanged: a
  // new game (every test, every fuzz input) would otherwise decode megabytes of sound again.
  std::error_code ec;
  const std::string stamp =
      c->path + "|" + std::to_string(fs::file_size(c->path, ec)) + "|" +
      std::to_string(static_cast<long long>(fs::last_write_time(c->path, ec).time_since_epoch().count()));
  if (AudioClip shared = decodedClips().find(stamp)) {
    std::lock_guard<std::mutex> lock(cache_->mu);
    if (shared->name == c->name) return cache_->clips[ref] = shared;
  }
  SoundHeader header;
  {
    uint64_t fileSize = 0;
    std::string head = fileHead(c->path, fileSize);
    header = readWavHeader(reinterpret_cast<const uint8_t*>(head.data()), head.size(), fileSize,
                           "sound \"" + ref + "\" (" + c->path + ")");
  }
  if (header.format == 1 && header.channels == 1 && header.rate == 44100 && header.bits == 16 &&
      header.blockAlign == 2 && header.dataBytes >= 2) {
    // What the game's clips are: the header has told all there is to check, and their samples
    // are read when first played.
    c->decodeLater(header.dataOffset, static_cast<size_t>(header.dataBytes / 2));
    c->rate = 44100;
    decodedClips().keep(stamp, c);
    std::lock_guard<std::mutex> lock(cache_->mu);
    cache_->clips[ref] = c;
    return c;
  }
  SDL_AudioSpec wav;
  Uint8* buf = nullptr;
  Uint32 len = 0;
  // By default SDL plays what it can of a cut-off file; a cut-off sound is a broken asset.
  SDL_SetHint(SDL_HINT_WAVE_TRUNCATION, "strict");
  if (!SDL_LoadWAV(c->path.c_str(), &wav, &buf, &len))
    throw DataError("sound \"" + ref + "\": cannot read " + c->path + ": " + SDL_GetError());
  if (wav.format == AUDIO_S16SYS && wav.channels == 1 && wav.freq == 44100) {
    // What the game's clips are: converted here in one pass, which starts up much faster than
    // SDL's general converter with its staging copies.
    const Sint16* in = reinterpret_cast<const Sint16*>(buf);
    c->samples.resize(len / sizeof(Sint16));
    for (size_t i = 0; i < c->samples.size(); ++i) c->samples[i] = in[i] * (1.f / 32768.f);
    SDL_FreeWAV(buf);
  } else {
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, wav.format, wav.channels, wav.freq, AUDIO_F32SYS, 1, 44100) < 0) {
      SDL_FreeWAV(buf);
      throw DataError("sound \"" + ref + "\": unsupported format in " + c->path);
    }
    std::vector<Uint8> work(static_cast<size_t>(len) * (cvt.len_mult > 0 ? cvt.len_mult : 1));
    std::copy(buf, buf + len, work.begin());
    SDL_FreeWAV(buf);
    cvt.buf = work.data();
    cvt.len = static_cast<int>(len);
    if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) throw DataError("sound \"" + ref + "\": cannot convert " + c->path);
    int outLen = cvt.needed ? cvt.len_cvt : static_cast<int>(len);
    const float* f = reinterpret_cast<const float*>(work.data());
    c->samples.assign(f, f + outLen / static_cast<int>(sizeof(float)));
  }
  if (c->samples.empty()) throw DataError("sound \"" + ref + "\": no sound in " + c->path);
  c->rate = 44100;
  decodedClips().keep(stamp, c);
  std::lock_guard<std::mutex> lock(cache_->mu);
  cache_->clips[ref] = c;
  return c;
}

}  // namespace eng
