#pragma once

// What the fuzzers that read inputs as photos share: each input is written to one file, named
// like a photo, in a fresh folder, and read by the worker pool as the tool reads photos.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "reading/pool.h"

/// Makes the folder, opens the pool, and returns the path every input is written to.
inline std::string start_photo_input() {
  char folder[] = "/tmp/shottime-fuzz-XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    std::abort();
  }
  open_pool();
  return std::string(folder) + "/input.jpg";
}

/// Writes one input to `path`.
inline void write_photo_input(const std::string& path, const uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
    std::abort();
  }
}
