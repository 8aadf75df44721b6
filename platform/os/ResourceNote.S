/* The compiled resources (.res) of a module as one ELF note; the owner name and type are those
   of ResourceNote.h. TGA_RESOURCE_FILE names the .res file. */
    .section .note.tga.resources, "a", @note
    .balign 4
    .long 2f - 1f
    .long 4f - 3f
    .long 1
1:  .asciz "TGARES"
2:  .balign 4
3:  .incbin TGA_RESOURCE_FILE
4:  .balign 4

    .section .note.GNU-stack, "", @progbits
