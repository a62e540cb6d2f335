// Any bytes as a logo: the reader stays within them, and gives as many pixels as it says.
#include <cstdlib>

#include "bootvane/screen/bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Result<bootvane::Bitmap> bitmap = bootvane::BmpToBltBuffer({data, size});
  if (bitmap && bitmap->pixels.size() != bitmap->width * bitmap->height) std::abort();
  return 0;
}
