// The plug-in's version resource as the host reads it, like its property list: a tree of
// nodes (length, value length, type, a UTF-16 key, the value, the children, each aligned to 4
// bytes); the root's value holds the numeric versions, its "StringFileInfo" child the texts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tgahost {

class Plugin;

// The version resource: type 16, ID 1.
inline constexpr char16_t kVersionResourceType[] = u"#16";
inline constexpr char16_t kVersionResourceName[] = u"#1";

struct VersionResource {
    std::array<uint16_t, 4> fileVersion{};  // most significant part first
    std::array<uint16_t, 4> productVersion{};
    std::vector<std::pair<std::string, std::string>> strings;  // the first table's, in UTF-8

    // "1.0.0.1"
    static std::string Text(const std::array<uint16_t, 4>& version);
    // The text of that key ("FileDescription"), or empty.
    std::string String(const std::string& key) const;
};

// False, with the reason in `error`, when the bytes do not hold a version resource.
bool DecodeVersionResource(const uint8_t* bytes, size_t size, VersionResource* version,
                           std::string* error);

// The loaded plug-in's version resource, the language-neutral one where there is one.
bool ReadVersionResource(const Plugin& plugin, VersionResource* version, std::string* error);

}  // namespace tgahost
