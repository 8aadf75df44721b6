// An entry point that does nothing, for modules whose property lists the host must refuse.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) int FilterMain(int16_t, void*, intptr_t*,
                                                                 int16_t* resultSlot) {
    *resultSlot = 0;
    return 0;
}
