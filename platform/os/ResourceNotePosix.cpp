// Compiled into each module that carries resources: its compiled resources (.res), named by
// TGA_RESOURCE_FILE, as one ELF note whose owner name and type are those of ResourceNote.h. A
// note lies in a loaded segment, so it is found from the module's load address alone.
asm(R"(
    .pushsection .note.tga.resources, "a", @note
    .balign 4
    .long 2f - 1f
    .long 4f - 3f
    .long 1
1:  .asciz "TGARES"
2:  .balign 4
3:  .incbin ")" TGA_RESOURCE_FILE R"("
4:  .balign 4
    .popsection
)");
