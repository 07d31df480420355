#pragma once
// Fuzz targets: each takes one input of arbitrary bytes and must return without crashing,
// hanging or undefined behaviour, whatever the bytes. libFuzzer drives them (fuzz_* programs,
// built with clang when LS_FUZZ is on); the replay test runs every kept input through them in
// a normal build.
#include <cstddef>
#include <cstdint>

namespace fuzz {

// The input as a scene file (and as the template "fuzz", so it can place itself), loaded.
int sceneLoader(const uint8_t* data, size_t size);
// The same, loaded as the scene of a game with every module, then played and drawn for a few
// frames with a tap.
int sceneFrames(const uint8_t* data, size_t size);
// Every line of the input through the script parser.
int scriptParser(const uint8_t* data, size_t size);
// The input as a script run on the real school; commands that would run long are left out.
int scriptRun(const uint8_t* data, size_t size);
// The input as a picture file and as a sound file, loaded as a scene's sprite and clip would be
// and, where the header is accepted, decoded.
int mediaLoaders(const uint8_t* data, size_t size);

}  // namespace fuzz
