#include <link.h>

#include <cstring>

#include "platform/os/ModuleResources.h"
#include "platform/os/ResourceNote.h"

namespace platform::os {
namespace {

struct Span {
    const uint8_t* data = nullptr;
    std::size_t size = 0;
};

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

std::size_t Align4(std::size_t n) {
    return (n + 3) & ~std::size_t(3);
}

char16_t Fold(char16_t c) {
    return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
}

// A type or name in a .res header: 0xFFFF and a number, or a zero-terminated UTF-16 text.
// Reads from `at` no further than `end`; on success moves `at` past it.
bool MatchIdentifier(const uint8_t* header, std::size_t end, std::size_t* at,
                     std::u16string_view wanted, bool* matches) {
    if (*at + 2 > end) return false;
    if (U16(header + *at) == 0xFFFF) {
        if (*at + 4 > end) return false;
        uint32_t number = U16(header + *at + 2);
        *at += 4;
        *matches = false;
        if (wanted.size() < 2 || wanted[0] != u'#') return true;
        uint32_t value = 0;
        for (char16_t c : wanted.substr(1)) {
            if (c < u'0' || c > u'9' || value > 0xFFFF) return true;
            value = value * 10 + uint32_t(c - u'0');
        }
        *matches = value == number;
        return true;
    }
    std::size_t length = 0;
    bool same = true;
    for (;; ++length) {
        if (*at + 2 * length + 2 > end) return false;
        char16_t c = U16(header + *at + 2 * length);
        if (c == 0) break;
        same = same && length < wanted.size() && Fold(c) == Fold(wanted[length]);
    }
    *at += 2 * length + 2;
    *matches = same && length == wanted.size();
    return true;
}

// Walks the entries of a .res image: each is a header (data size, header size, type, name,
// then version, flags, language and two more numbers) and its data, each on 4-byte bounds.
bool SearchImage(Span image, std::u16string_view type, std::u16string_view name, uint16_t language,
                 ResourceBytes* found) {
    bool haveAny = false;
    for (std::size_t at = 0; image.size - at >= 8;) {
        const uint8_t* entry = image.data + at;
        std::size_t dataSize = U32(entry);
        std::size_t headerSize = U32(entry + 4);
        std::size_t room = image.size - at;
        if (headerSize < 8 || headerSize > room || dataSize > room - headerSize) return haveAny;
        std::size_t field = 8;
        bool typeMatches = false, nameMatches = false;
        if (!MatchIdentifier(entry, headerSize, &field, type, &typeMatches)) return haveAny;
        if (!MatchIdentifier(entry, headerSize, &field, name, &nameMatches)) return haveAny;
        field = Align4(field);
        if (field + 16 > headerSize) return haveAny;
        uint16_t entryLanguage = U16(entry + field + 6);
        bool wanted =
            typeMatches && nameMatches && (language == kAnyLanguage || language == entryLanguage);
        if (wanted && (!haveAny || entryLanguage == kLanguageNeutral)) {
            *found = ResourceBytes{entry + headerSize, dataSize};
            haveAny = true;
            if (language != kAnyLanguage || entryLanguage == kLanguageNeutral) return true;
        }
        std::size_t next = Align4(headerSize + dataSize);
        if (next > room) break;
        at += next;
    }
    return haveAny;
}

// The resource note among the notes of one note segment: each note is three 32-bit numbers
// (name size, descriptor size, type), the owner name and the descriptor, each padded to 4.
Span ResourceNoteIn(Span notes) {
    const std::size_t ownerSize = sizeof kResourceNoteOwner;
    for (std::size_t at = 0; notes.size - at >= 12;) {
        const uint8_t* note = notes.data + at;
        std::size_t nameSize = U32(note), descSize = U32(note + 4);
        uint32_t noteType = U32(note + 8);
        std::size_t room = notes.size - at - 12;
        if (nameSize > room || Align4(nameSize) > room) return {};
        if (descSize > room - Align4(nameSize)) return {};
        const uint8_t* desc = note + 12 + Align4(nameSize);
        if (noteType == kResourceNoteType && nameSize == ownerSize &&
            std::memcmp(note + 12, kResourceNoteOwner, ownerSize) == 0) {
            return Span{desc, descSize};
        }
        std::size_t next = 12 + Align4(nameSize) + Align4(descSize);
        if (next > notes.size - at) break;
        at += next;
    }
    return {};
}

struct Search {
    ModuleInstance module;
    Span resources;
};

// The instance handle is the start of the module's image; the loader's base address is the
// same for a shared object linked at 0, and either is accepted.
bool IsModule(const dl_phdr_info* info, ModuleInstance module) {
    auto base = reinterpret_cast<const uint8_t*>(info->dlpi_addr);
    if (base == module) return true;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type == PT_LOAD) return base + segment.p_vaddr == module;
    }
    return false;
}

int VisitModule(dl_phdr_info* info, size_t, void* context) {
    auto* search = static_cast<Search*>(context);
    if (!IsModule(info, search->module)) return 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_NOTE) continue;
        Span notes{reinterpret_cast<const uint8_t*>(info->dlpi_addr + segment.p_vaddr),
                   std::size_t(segment.p_memsz)};
        search->resources = ResourceNoteIn(notes);
        if (search->resources.data != nullptr) break;
    }
    return 1;
}

}  // namespace

bool ModuleResourceImage(ModuleInstance module, ResourceBytes* image) {
    if (module == nullptr) return false;
    Search search{module, {}};
    dl_iterate_phdr(VisitModule, &search);
    if (search.resources.data == nullptr) return false;
    *image = ResourceBytes{search.resources.data, search.resources.size};
    return true;
}

bool FindInResourceImage(ResourceBytes image, std::u16string_view type, std::u16string_view name,
                         uint16_t language, ResourceBytes* found) {
    if (image.data == nullptr) return false;
    return SearchImage(Span{image.data, image.size}, type, name, language, found);
}

bool FindModuleResource(ModuleInstance module, std::u16string_view type, std::u16string_view name,
                        uint16_t language, ResourceBytes* found) {
    ResourceBytes image;
    return ModuleResourceImage(module, &image) &&
           FindInResourceImage(image, type, name, language, found);
}

}  // namespace platform::os
