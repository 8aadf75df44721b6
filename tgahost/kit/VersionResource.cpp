/*
 * Decodes a Windows version resource into two numeric versions and a list of key and text pairs.
 * ReadVersionResource finds the bytes in the loaded plug-in and DecodeVersionResource walks them
 * as a tree. ParseNode reads one node and checks its length against the end of its parent, while
 * EachChild steps from sibling to sibling and passes each node to a visitor. Positions are offsets
 * from the start of the resource, which is also what the 4-byte alignment is counted from.
 */
#include "tgahost/kit/VersionResource.h"

#include <algorithm>

#include "platform/os/ModuleResources.h"
#include "tgahost/kit/Host.h"

namespace tgahost {
namespace {

constexpr size_t kNodeHeaderSize = 6;             // length, value length, type
constexpr uint32_t kFixedSignature = 0xFEEF04BD;  // first field of the numeric versions
constexpr size_t kFixedSize = 52;
constexpr size_t kFixedFileVersion = 8;  // two 32-bit numbers, most significant first
constexpr size_t kFixedProductVersion = 16;
constexpr uint16_t kTextValue = 1;  // node type whose value is UTF-16 text

uint16_t U16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

// Little-endian, read byte by byte so that alignment does not matter: BD 04 EF FE gives
// 0xFEEF04BD. The upper half is widened before the shift, which keeps it out of a signed int's top
// bit.
uint32_t U32(const uint8_t* p) {
    return uint32_t(U16(p)) | uint32_t(U16(p + 2)) << 16;
}

// Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
size_t Aligned(size_t at) {
    return (at + 3) & ~size_t(3);
}

// UTF-16 code units from `at` up to a zero or `end`, as UTF-8; `at` moves past the zero.
std::string Utf8Text(const uint8_t* bytes, size_t* at, size_t end) {
    std::string text;
    // Needs two whole bytes, so an odd last byte is ignored and a text without its zero stops at
    // `end`.
    while (*at + 2 <= end) {
        uint32_t unit = U16(bytes + *at);
        *at += 2;
        if (unit == 0) break;
        if (unit >= 0xD800 && unit < 0xDC00 && *at + 2 <= end) {
            const uint32_t low = U16(bytes + *at);
            // The second unit is consumed only when it completes a pair; otherwise the next round
            // reads it by itself. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            if (low >= 0xDC00 && low < 0xE000) {
                *at += 2;
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            }
        }
        // What is still a surrogate here had no partner. UTF-8 cannot carry one, so the
        // replacement character takes its place.
        if (unit >= 0xD800 && unit < 0xE000) unit = 0xFFFD;
        if (unit < 0x80) {
            text += char(unit);
        } else if (unit < 0x800) {
            text += char(0xC0 | unit >> 6);
            text += char(0x80 | (unit & 0x3F));
        } else if (unit < 0x10000) {
            // Three bytes carry 4, 6 and 6 bits: 0x20AC becomes E2 82 AC.
            text += char(0xE0 | unit >> 12);
            text += char(0x80 | (unit >> 6 & 0x3F));
            text += char(0x80 | (unit & 0x3F));
        } else {
            text += char(0xF0 | unit >> 18);
            text += char(0x80 | (unit >> 12 & 0x3F));
            text += char(0x80 | (unit >> 6 & 0x3F));
            text += char(0x80 | (unit & 0x3F));
        }
    }
    return text;
}

// After a successful ParseNode, valueAt <= childrenAt <= end holds.
struct Node {
    uint16_t type = 0;
    std::string key;
    size_t valueAt = 0;     // where the value begins
    size_t valueBytes = 0;  // as the node states it (for text, in code units)
    size_t childrenAt = 0;  // where the children begin
    size_t end = 0;         // where the node ends
};

// The node at `at`, which must end by `end`.
bool ParseNode(const uint8_t* bytes, size_t at, size_t end, Node* node) {
    // Written as a subtraction, which needs at <= end; the callers pass 0 or a position below the
    // parent's end.
    if (end - at < kNodeHeaderSize) return false;
    const size_t length = U16(bytes + at);
    // The lower bound also guarantees that EachChild moves forward, since a node of length 0 would
    // keep it in place forever.
    if (length < kNodeHeaderSize || length > end - at) return false;
    node->end = at + length;
    node->valueBytes = U16(bytes + at + 2);
    node->type = U16(bytes + at + 4);
    size_t next = at + kNodeHeaderSize;
    node->key = Utf8Text(bytes, &next, node->end);
    // Padding may reach beyond a node that ends right after its key, hence the clamp to its end.
    node->valueAt = std::min(Aligned(next), node->end);
    // A text's length is stated in code units of two bytes: 5 units are 10 bytes.
    size_t valueSize = node->type == kTextValue ? 2 * node->valueBytes : node->valueBytes;
    // Texts are read up to their zero whatever their stated length, which makers count apart.
    if (node->type == kTextValue) valueSize = std::min(valueSize, node->end - node->valueAt);
    // Text sizes were clamped above, so only other values can fail here.
    if (valueSize > node->end - node->valueAt) return false;
    // In a node without children this comes out at or near the end, where EachChild finds nothing
    // to visit.
    node->childrenAt = std::min(Aligned(node->valueAt + valueSize), node->end);
    return true;
}

template <typename Visit>
bool EachChild(const uint8_t* bytes, const Node& parent, Visit visit) {
    for (size_t at = parent.childrenAt; at < parent.end;) {
        Node child;
        if (!ParseNode(bytes, at, parent.end, &child)) return false;
        visit(child);
        // The last child need not be padded, so `at` may pass the parent's end; the loop's `<`
        // covers that too.
        at = Aligned(child.end);
    }
    return true;
}

}  // namespace

std::string VersionResource::Text(const std::array<uint16_t, 4>& version) {
    return std::to_string(version[0]) + "." + std::to_string(version[1]) + "." +
           std::to_string(version[2]) + "." + std::to_string(version[3]);
}

// The first match wins, and a missing key looks the same as an empty text.
std::string VersionResource::String(const std::string& key) const {
    for (const auto& [name, text] : strings) {
        if (name == key) return text;
    }
    return {};
}

bool DecodeVersionResource(const uint8_t* bytes, size_t size, VersionResource* version,
                           std::string* error) {
    Node root;
    if (!ParseNode(bytes, 0, size, &root) || root.key != "VS_VERSION_INFO") {
        *error = "the version resource does not begin with its root, VS_VERSION_INFO";
        return false;
    }
    if (root.valueBytes != kFixedSize || U32(bytes + root.valueAt) != kFixedSignature) {
        *error = "the version resource holds no numeric versions";
        return false;
    }
    auto versionAt = [bytes](size_t at) {
        // Each 32-bit number holds two parts, the upper half first: 0x00010000 and 0x00000001 give
        // 1.0.0.1.
        const uint32_t high = U32(bytes + at), low = U32(bytes + at + 4);
        return std::array<uint16_t, 4>{uint16_t(high >> 16), uint16_t(high), uint16_t(low >> 16),
                                       uint16_t(low)};
    };
    version->fileVersion = versionAt(root.valueAt + kFixedFileVersion);
    version->productVersion = versionAt(root.valueAt + kFixedProductVersion);
    // Has to be empty before the walk, because the visitors below take a non-empty list to mean
    // that a table has already been read.
    version->strings.clear();
    bool whole = EachChild(bytes, root, [&](const Node& child) {
        if (child.key != "StringFileInfo" || !version->strings.empty()) return;
        EachChild(bytes, child, [&](const Node& table) {
            // A table without entries leaves the list empty, so the next one gets its turn.
            if (!version->strings.empty()) return;
            EachChild(bytes, table, [&](const Node& entry) {
                // Utf8Text advances the offset it is given, so it works on a copy. It reads to the
                // zero or the entry's end, not to the stated length.
                size_t at = entry.valueAt;
                version->strings.emplace_back(entry.key, Utf8Text(bytes, &at, entry.end));
            });
        });
    });
    // By now `version` has been filled in, so after a false return its contents are not to be
    // relied on.
    if (!whole) {
        *error = "the version resource's nodes run past its end";
        return false;
    }
    return true;
}

bool ReadVersionResource(const Plugin& plugin, VersionResource* version, std::string* error) {
    platform::os::ResourceBytes found;
    if (!platform::os::FindModuleResource(plugin.instance(), kVersionResourceType,
                                          kVersionResourceName, platform::os::kAnyLanguage,
                                          &found)) {
        *error = "it carries no version resource";
        return false;
    }
    // Decoding copies what it keeps, so nothing in `version` points into the resource's bytes.
    return DecodeVersionResource(found.data, found.size, version, error);
}

}  // namespace tgahost
