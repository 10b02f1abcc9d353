/*
 * Writes the simulator's screenshots with libpng's simplified image interface, reporting any
 * failure on standard error.
 */
#include "sim/tool/png_writer.h"

#include <png.h>

#include <cstdio>
#include <cstring>

bool WritePng(const std::string& path, const uint8_t* rgba, int width, int height) {
  png_image image;
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  // Row stride 0 lets libpng take rows packed at width x 4 bytes; on failure image.message holds
  // libpng's reason.
  if (png_image_write_to_file(&image, path.c_str(), 0, rgba, 0, nullptr) == 0) {
    fprintf(stderr, "tarvo-sim: %s: %s\n", path.c_str(), image.message);
    return false;
  }
  return true;
}
