/*
 * Decodes a property list from raw bytes into records that own copies of their data, and turns a
 * record's data into text. DecodePropertyList checks the space left before it reads each header or
 * data field, so the later functions need only check that a record's own data have the shape its
 * key calls for. Where they do not, DescribeProperty shows the bytes in hex.
 */
#include "tgahost/kit/PropertyList.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tgahost {
namespace {

constexpr size_t kListHeaderSize = 10;      // leading word, version, count
constexpr size_t kPropertyHeaderSize = 16;  // vendor, key, ID, length

// Copies instead of casting, because the list's numbers need not be aligned: the version starts at
// byte 2 and the count at byte 6. The caller makes sure that 4 bytes are there, and they are taken
// in the machine's own order.
uint32_t U32(const uint8_t* p) {
    uint32_t value;
    std::memcpy(&value, p, 4);
    return value;
}

uint16_t U16(const uint8_t* p) {
    uint16_t value;
    std::memcpy(&value, p, 2);
    return value;
}

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

std::string Quoted(const std::string& text) {
    return std::string("\"") + text + "\"";
}

bool Printable(uint8_t c) {
    return c >= 0x20 && c < 0x7F;
}

// Empty for any size but 8, which makes DescribeProperty fall back to hex.
std::string TypeAndCreator(const std::vector<uint8_t>& data) {
    if (data.size() != 8) return {};
    return "type '" + CodeText(U32(data.data())) + "', creator '" + CodeText(U32(data.data() + 4)) +
           "'";
}

std::string NumberList(const std::vector<uint8_t>& data) {
    std::string text;
    // An odd last byte is left out: 5 bytes give two numbers, and a single byte gives an empty
    // text.
    for (size_t at = 0; at + 2 <= data.size(); at += 2) {
        if (!text.empty()) text += ", ";
        text += std::to_string(U16(data.data() + at));
    }
    return text;
}

std::string HexBytes(const std::vector<uint8_t>& data) {
    std::string text;
    for (uint8_t byte : data) {
        char two[4];
        std::snprintf(two, sizeof two, "%02X", byte);
        if (!text.empty()) text += ' ';
        text += two;
    }
    return text;
}

}  // namespace

// The reverse of Code: 0x6B696E64 gives "kind". Unprintable bytes become question marks, so the
// text serves messages and does not always lead back to the number.
std::string CodeText(uint32_t code) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        uint8_t c = uint8_t(code >> shift);
        text += Printable(c) ? char(c) : '?';
    }
    return text;
}

// The result points into `properties` and is lost when that vector grows, is cleared or is
// destroyed.
const Property* PropertyList::Find(uint32_t key) const {
    for (const Property& property : properties) {
        if (property.vendor == kVendorCode && property.key == key) return &property;
    }
    return nullptr;
}

// On failure the list may already hold the header and the properties before the bad one, so
// callers must not use it as whole. `error` is written only on failure.
bool DecodePropertyList(const uint8_t* bytes, size_t size, PropertyList* list, std::string* error) {
    if (size < kListHeaderSize) {
        *error = "the list is " + std::to_string(size) + " bytes, shorter than its header";
        return false;
    }
    list->leadingWord = U16(bytes);
    list->version = U32(bytes + 2);
    uint32_t count = U32(bytes + 6);
    list->properties.clear();
    size_t at = kListHeaderSize;
    for (uint32_t i = 0; i < count; ++i) {
        // `at` never passes `size`, so the subtraction cannot wrap. The count is not trusted for
        // reserving memory: one that is too large ends here, at the first header that does not
        // fit.
        if (size - at < kPropertyHeaderSize) {
            *error = "property " + std::to_string(i + 1) + " of " + std::to_string(count) +
                     " lies beyond the end of the list";
            return false;
        }
        Property property;
        property.vendor = U32(bytes + at);
        property.key = U32(bytes + at + 4);
        property.id = int32_t(U32(bytes + at + 8));
        uint32_t length = U32(bytes + at + 12);
        at += kPropertyHeaderSize;
        // Compared with what is left, not added to `at`, so a length near 4 GB cannot overflow the
        // sum.
        if (length > size - at) {
            *error = "property '" + CodeText(property.key) + "' claims " + std::to_string(length) +
                     " bytes where " + std::to_string(size - at) + " are left";
            return false;
        }
        property.data.assign(bytes + at, bytes + at + length);
        // The length counts the padding too, so the next header follows directly with no rounding.
        at += length;
        list->properties.push_back(std::move(property));
    }
    return true;
}

// The data "TGA VDA " give "TGA" and "VDA". When a later entry is bad, the entries before it
// remain in `extensions`, so the output counts only on true.
bool ExtensionsOf(const Property& property, std::vector<std::string>* extensions) {
    const std::vector<uint8_t>& data = property.data;
    if (data.empty() || data.size() % 4 != 0) return false;
    extensions->clear();
    for (size_t at = 0; at < data.size(); at += 4) {
        std::string extension;
        for (size_t i = at; i < at + 4; ++i) {
            if (!Printable(data[i])) return false;
            extension += char(data[i]);
        }
        // For an entry of four blanks the search gives npos, and npos + 1 is 0, so the whole text
        // goes and the next line rejects it. A blank that remains, as in "T GA", is rejected too.
        extension.erase(extension.find_last_not_of(' ') + 1);
        if (extension.empty() || extension.find(' ') != std::string::npos) return false;
        extensions->push_back(extension);
    }
    return true;
}

// Goes by the key alone and does not look at the vendor. Each case leaves `described` empty when
// the data do not fit it.
std::string DescribeProperty(const Property& property) {
    const std::vector<uint8_t>& data = property.data;
    std::string described;
    switch (property.key) {
        case Code("kind"):
        case Code("host"):
            if (data.size() == 4) described = std::string("'") + CodeText(U32(data.data())) + "'";
            break;
        case Code("vers"):
            if (data.size() == 4) {
                // The high half is the major number and the low half the minor: 0x00020001 gives
                // "2.1".
                uint32_t version = U32(data.data());
                described = std::to_string(version >> 16) + "." + std::to_string(version & 0xFFFF);
            }
            break;
        case Code("prty"):
        case Code("fmtf"):
        case Code("fmip"):
            if (data.size() == 4) described = Hex(U32(data.data()));
            break;
        case Code("name"):
            // The first byte is the text's length and must leave room for that many bytes: 03
            // "TGA" has 4 bytes, and 3 < 4 holds. Padding after the text is ignored.
            if (!data.empty() && size_t(data[0]) < data.size()) {
                described = Quoted(std::string(data.begin() + 1, data.begin() + 1 + data[0]));
            }
            break;
        case Code("8664"): {
            // The text ends at the first zero byte; without one the data are shown in hex.
            auto end = std::find(data.begin(), data.end(), uint8_t(0));
            if (end != data.end()) described = Quoted(std::string(data.begin(), end));
            break;
        }
        case Code("RdTy"):
        case Code("fmTC"):
        case Code("WrTy"):
        case Code("fftT"):
            described = TypeAndCreator(data);
            break;
        case Code("RdEx"):
        case Code("WrEx"):
        case Code("fftE"): {
            std::vector<std::string> extensions;
            if (ExtensionsOf(property, &extensions)) {
                for (const std::string& extension : extensions) {
                    described += (described.empty() ? "" : " ") + extension;
                }
            }
            break;
        }
        case Code("mxch"):
        case Code("mxsz"):
            described = NumberList(data);
            break;
        default:
            break;
    }
    // A property without data gives an empty line.
    return described.empty() ? HexBytes(data) : described;
}

}  // namespace tgahost
