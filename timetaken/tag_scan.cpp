// The tag scan over a loaded image: the image library's side of the time-taken rules, run in the
// workers only.
#include "timetaken/time_taken.h"

void scan_time_taken(FIBITMAP* image, FREE_IMAGE_MDMODEL model) {
  FITAG* tag = nullptr;
  FIMETADATA* search = FreeImage_FindFirstMetadata(model, image, &tag);
  if (search != nullptr) {
    do {
      const char* value = FreeImage_TagToString(model, tag, nullptr);
      const char* key = FreeImage_GetTagKey(tag);
      if (is_time_taken_tag(key, value)) {
        offer_time_taken(value);
      }
    } while (FreeImage_FindNextMetadata(search, &tag) != FALSE);
  }
  FreeImage_FindCloseMetadata(search);
}

void read_time_taken(FIBITMAP* image) {
  if (FreeImage_GetMetadataCount(FIMD_EXIF_MAIN, image) != 0) {
    scan_time_taken(image, FIMD_EXIF_MAIN);
  }
  if (FreeImage_GetMetadataCount(FIMD_EXIF_EXIF, image) != 0) {
    scan_time_taken(image, FIMD_EXIF_EXIF);
  }
}
