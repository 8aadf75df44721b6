// The kinds of file that the program converts, in one table: what each is called, its
// extensions, whether it can be read and written, and what reads and writes it. The command's
// dispatch, its help and its messages all come from here.
#pragma once

#include <string>
#include <vector>

#include "tgahost/cli/formats/Images.h"

namespace tgahost::cli {

// One kind of file: how it is named, and how it is read and written. TGA files go through the
// plug-in both ways; the others through the program's own source and sink, or not at all where
// that is null.
struct KindFacts {
    FileKind kind;
    const char* name;              // as --from and --to take it
    const char* title;             // in messages: "PNG"
    const char* extensions;        // blank-separated; a batch writes the first
    bool plugin = false;           // read and written through the plug-in
    SourceMaker source = nullptr;  // the program's reader, or null
    SinkMaker sink = nullptr;      // the program's writer, or null
    bool png = false;              // written by the PNG encoder, whose threads -j sets
    const char* help = "";         // what becomes of a picture of this kind, for the usage

    bool readable() const { return plugin || source != nullptr; }
    bool writable() const { return plugin || sink != nullptr; }
};

// What a list of kinds is asked for: all of them, or those that can be read, or written.
enum class KindUse { kAny, kRead, kWrite };

// Every kind, in the order the help lists them.
const std::vector<KindFacts>& Kinds();
// The kind of `path` by its extension, in any case; null when none has it.
const KindFacts* KindOfPath(const std::string& path, const std::vector<KindFacts>& kinds = Kinds());
// The kind that --from or --to names, in any case; null when none is called so.
const KindFacts* KindNamed(const std::string& name, const std::vector<KindFacts>& kinds = Kinds());
// "tga, png, pam, ppm, pgm or pnm", for messages: the kinds that serve `use`.
std::string KindNames(KindUse use, const std::vector<KindFacts>& kinds = Kinds());
// The first extension of the kind, as a batch names its outputs: ".png".
std::string FirstExtension(const KindFacts& kind);

// Kinds of picture that the program neither reads nor writes, by their extensions, so that a name
// such as a.jpg is refused in words rather than taken for a kind it is not.
struct ForeignKind {
    const char* title;       // "JPEG"
    const char* extensions;  // blank-separated
};
const std::vector<ForeignKind>& ForeignKinds();
// What the extension of `path` names, in any case: the title of a kind of `kinds` or a foreign
// one ("PNG", "JPEG"), or null.
const char* TitleOfPath(const std::string& path, const std::vector<KindFacts>& kinds = Kinds());

}  // namespace tgahost::cli
