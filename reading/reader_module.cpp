/*
 * Loads the reader module with dlopen at the first call and caches its entry, or null after a
 * failure, for every later call. The two places are tried in order, and the first that opens and
 * exports shottime_reader_serve wins.
 */
#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "reading/reader.h"

reader_function reader_entry() {
  static reader_function entry = nullptr;
  static bool tried = false;
  if (tried) {
    return entry;
  }
  tried = true;
  // Installed, the module sits in the tool's own folder; in a build tree, beside the binary.
  const std::string places[] = {"$ORIGIN/" SHOTTIME_READER_FROM_BINARY "/shottime-reader.so",
                                "$ORIGIN/shottime-reader.so"};
  std::string why;
  for (const std::string& place : places) {
    // RTLD_NOW resolves every symbol here, so a module with unresolved symbols fails at this call.
    void* module = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      const char* error = dlerror();
      why = error != nullptr ? error : place;
      continue;
    }
    entry = reinterpret_cast<reader_function>(dlsym(module, "shottime_reader_serve"));
    if (entry != nullptr) {
      return entry;
    }
    why = place + ": no reader in it";
  }
  std::fprintf(stderr, "shottime: cannot load the image reader: %s\n", why.c_str());
  return nullptr;
}
