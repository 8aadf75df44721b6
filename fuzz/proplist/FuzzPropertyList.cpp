// Fuzz target: any bytes as a plug-in's property list, decoded as the host reads it before it
// loads the entry point: the list, the kind, the entry point's name, the extension lists, and a
// line for every property. A list that decodes must give back its own bytes when written out
// again; one that does not must say why.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tgahost/kit/PropertyList.h"

namespace {

using tgahost::Code;

[[noreturn]] void Fault(const char* what) {
    std::fprintf(stderr, "property list: %s\n", what);
    std::abort();
}

void PutLittle(std::vector<uint8_t>* out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out->push_back(uint8_t(value >> (8 * i)));
}

// The list written out as the resource holds it.
std::vector<uint8_t> Encode(const tgahost::PropertyList& list) {
    std::vector<uint8_t> out;
    PutLittle(&out, list.leadingWord, 2);
    PutLittle(&out, list.version, 4);
    PutLittle(&out, list.properties.size(), 4);
    for (const tgahost::Property& property : list.properties) {
        PutLittle(&out, property.vendor, 4);
        PutLittle(&out, property.key, 4);
        PutLittle(&out, uint32_t(property.id), 4);
        PutLittle(&out, property.data.size(), 4);
        out.insert(out.end(), property.data.begin(), property.data.end());
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tgahost::PropertyList list;
    std::string error;
    if (!tgahost::DecodePropertyList(data, size, &list, &error)) {
        if (error.empty()) Fault("refused without a reason");
        return 0;
    }
    const std::vector<uint8_t> again = Encode(list);
    if (again.size() > size || std::memcmp(again.data(), data, again.size()) != 0) {
        Fault("the decoded list is not the bytes it came from");
    }

    // What the host reads before it calls the plug-in.
    if (const tgahost::Property* kind = list.Find(Code("kind"))) {
        (void)tgahost::DescribeProperty(*kind);
    }
    if (const tgahost::Property* entry = list.Find(Code("8664"))) {
        (void)tgahost::DescribeProperty(*entry);
    }
    for (uint32_t key : {Code("RdEx"), Code("WrEx"), Code("fftE")}) {
        const tgahost::Property* found = list.Find(key);
        std::vector<std::string> extensions;
        if (found == nullptr || !tgahost::ExtensionsOf(*found, &extensions)) continue;
        for (const std::string& extension : extensions) {
            if (extension.empty() || extension.size() > 4) Fault("an extension of another length");
        }
    }
    for (const tgahost::Property& property : list.properties) {
        if (tgahost::DescribeProperty(property).empty() && !property.data.empty()) {
            Fault("a property described by nothing");
        }
        (void)tgahost::CodeText(property.key);
    }
    return 0;
}
