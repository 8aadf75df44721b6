// The plug-in's property list as the host reads it: a leading word, a version and a count, then
// properties of vendor code, key, ID and a data field padded to 4 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tgahost {

// Four-character codes are 32-bit numbers whose most significant byte is the first character.
constexpr uint32_t Code(const char (&code)[5]) {
    return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 |
           uint32_t(uint8_t(code[2])) << 8 | uint32_t(uint8_t(code[3]));
}
std::string CodeText(uint32_t code);

inline constexpr uint32_t kVendorCode = Code("7KWZ");
inline constexpr uint32_t kFormatPluginKind = Code("7KWD");

struct Property {
    uint32_t vendor = 0;
    uint32_t key = 0;
    int32_t id = 0;
    std::vector<uint8_t> data;  // the whole data field, padding included
};

struct PropertyList {
    uint16_t leadingWord = 0;
    uint32_t version = 0;
    std::vector<Property> properties;

    // The first property of the host's vendor with that key, or null.
    const Property* Find(uint32_t key) const;
};

// False, with the reason in `error`, when the bytes do not hold a whole list.
bool DecodePropertyList(const uint8_t* bytes, size_t size, PropertyList* list, std::string* error);

// The four-character entries of an extension list, trailing blanks removed; false when the data
// are not such a list.
bool ExtensionsOf(const Property& property, std::vector<std::string>* extensions);

// One line of text for a property's data, as the host would interpret it.
std::string DescribeProperty(const Property& property);

}  // namespace tgahost
