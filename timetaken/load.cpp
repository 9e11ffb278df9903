#include "timetaken/load.h"

#include <tiffio.h>

#include <cstdio>
#include <memory>

#include "platform/photo_file.h"
#include "timetaken/jpeg_header.h"

std::string library_messages;

namespace {

// The size hint in the upper bits of the load flags: asking for a 1-pixel image makes the JPEG
// loader decode at its smallest scale, an eighth. Every entropy-coded bit is still read and
// checked, so the library says the same about damaged image data, for a fraction of the work and
// of the memory, and nobody looks at the pixels.
constexpr int smallest_jpeg_scale = 1 << 16;

unsigned DLL_CALLCONV read_proc(void* buffer, unsigned size, unsigned count, fi_handle handle) {
  if (size == 0) {
    return 0;
  }
  // As fread: whole items are counted, and the bytes of a last partial item are consumed.
  const std::size_t n =
      read_photo(*static_cast<photo_file*>(handle), buffer, static_cast<std::size_t>(size) * count);
  return static_cast<unsigned>(n / size);
}

unsigned DLL_CALLCONV write_proc(void*, unsigned, unsigned, fi_handle) {
  return 0;
}

int DLL_CALLCONV seek_proc(fi_handle handle, long offset, int origin) {
  return seek_photo(*static_cast<photo_file*>(handle), offset, origin) ? 0 : -1;
}

long DLL_CALLCONV tell_proc(fi_handle handle) {
  return static_cast<long>(static_cast<photo_file*>(handle)->position);
}

FreeImageIO photo_io{read_proc, write_proc, seek_proc, tell_proc};

// The format of `file`: from its content, else from its name; FIF_UNKNOWN when neither tells.
FREE_IMAGE_FORMAT detect_format(const char* path, photo_file& file) {
  const FREE_IMAGE_FORMAT format = FreeImage_GetFileTypeFromHandle(&photo_io, &file, 0);
  file.position = 0;  // the load reads from the start, as a freshly opened file would
  return format != FIF_UNKNOWN ? format : FreeImage_GetFIFFromFilename(path);
}

}  // namespace

FIBITMAP* load_image(const char* path, int flags) {
  auto file = std::make_unique<photo_file>();
  switch (open_photo(path, *file)) {
    case open_result::special:
      return nullptr;
    case open_result::failed: {
      // What the library says of a file it cannot open, had it opened the file itself.
      const FREE_IMAGE_FORMAT format = FreeImage_GetFIFFromFilename(path);
      if (format != FIF_UNKNOWN && FreeImage_FIFSupportsReading(format) != FALSE) {
        FreeImage_OutputMessageProc(format, "FreeImage_Load: failed to open file %s", path);
      }
      return nullptr;
    }
    case open_result::opened:
      break;
  }
  FIBITMAP* image = nullptr;
  const FREE_IMAGE_FORMAT format = detect_format(path, *file);
  if (format != FIF_UNKNOWN && FreeImage_FIFSupportsReading(format) != FALSE) {
    if (format == FIF_JPEG && (flags & FIF_LOAD_NOPIXELS) == 0) {
      // The colour nobody looks at either, where leaving it out changes nothing the library says;
      // a caller that names a JPEG option gets the decode it names.
      if (flags == 0 &&
          luma_alone_says_the_same([&file](int64_t offset, unsigned char* out, std::size_t length) {
            return read_photo_at(*file, offset, out, length);
          })) {
        flags |= JPEG_GREYSCALE;
      }
      flags |= smallest_jpeg_scale;
    }
    image = FreeImage_LoadFromHandle(format, &photo_io, file.get(), flags);
  }
  close_photo(*file);
  return image;
}

void report_library_message(FREE_IMAGE_FORMAT format, const char* message) {
  const char* name = FreeImage_GetFormatFromFIF(format);
  library_messages += "\n*** ";
  library_messages += name != nullptr ? name : "Unknown";
  library_messages += " Format\n";
  library_messages += message != nullptr ? message : "";
  library_messages += " ***\n";
}

void silence_library_chatter() {
  TIFFSetWarningHandler(nullptr);
  TIFFSetErrorHandler(nullptr);
}
