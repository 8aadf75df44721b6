/*
 * Refuses a picture with a side below 1 or above kLargestTgaSide, naming the file in the message.
 */
#include <stdexcept>

#include "tgahost/cli/formats/Images.h"
#include "tgahost/cli/system/ShownNames.h"

namespace tgahost::cli {

void CheckPictureSize(const std::string& path, long width, long height) {
    if (width < 1 || height < 1) throw std::runtime_error(ShownName(path) + " has no pixels");
    // The limit of 30000 lies below 32767, so sides that pass also fit an int16_t.
    if (width > kLargestTgaSide || height > kLargestTgaSide) {
        throw std::runtime_error(ShownName(path) + " is " + std::to_string(width) + " x " +
                                 std::to_string(height) + " pixels; a TGA file holds at most " +
                                 std::to_string(kLargestTgaSide) + " x " +
                                 std::to_string(kLargestTgaSide));
    }
}

}  // namespace tgahost::cli
