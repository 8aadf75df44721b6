// The benchmark's own pictures: a photo-like one (smooth gradients with fine noise, so
// neighbouring pixels are almost never equal and run-length coding rarely pays), the same photo
// with an eighth of its pixels repeating their left neighbour (the kind of photo other codecs'
// benchmarks use, with short runs all along), and a flat one (large uniform rectangles, where
// run-length coding pays well).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tgabench {

enum class Picture { kPhoto, kPhotoRepeats, kFlat };

const char* PictureName(Picture picture);

// Row y of a width x height picture as the host holds it: red, green, blue and, for 4
// channels, alpha. Any row can be made on its own, so files of any size stream row by row.
void PictureRow(Picture picture, int width, int height, int y, int channels, uint8_t* out);

// The whole picture, rows top to bottom, without gaps.
std::vector<uint8_t> MakePicture(Picture picture, int width, int height, int channels);

}  // namespace tgabench
