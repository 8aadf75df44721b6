// The one place that compiles the stb codecs, with the benchmark's own optimisation, so that
// they and the plug-in are measured as built the same way.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_ONLY_TGA
#include "stb_image.h"
#include "stb_image_write.h"
