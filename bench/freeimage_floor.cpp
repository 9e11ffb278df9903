// FreeImage's own cost of loading one photo, the floor under what the tool can do per photo.
// The photo is named by SHOTTIME_BENCH_PHOTO.
#include <FreeImage.h>
#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

const char* photo() {
  const char* path = std::getenv("SHOTTIME_BENCH_PHOTO");
  return path != nullptr ? path : "photo.jpg";
}

void load(benchmark::State& state, int flags) {
  for (auto _ : state) {
    FIBITMAP* image = FreeImage_Load(FIF_JPEG, photo(), flags);
    if (image == nullptr) {
      state.SkipWithError("the photo does not load");
      break;
    }
    FreeImage_Unload(image);
  }
}

void full_decode(benchmark::State& state) {
  load(state, 0);
}
void header_only(benchmark::State& state) {
  load(state, FIF_LOAD_NOPIXELS);
}
// What a worker asks of the library for a photo like the corpus's in the default mode: the size
// hint in the upper bits of the flags asks for a 1-pixel image, which makes the loader decode at
// its smallest scale, and in grey.
void scaled_decode(benchmark::State& state) {
  load(state, (1 << 16) | JPEG_GREYSCALE);
}

}  // namespace

BENCHMARK(full_decode)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(scaled_decode)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(header_only)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK_MAIN();
