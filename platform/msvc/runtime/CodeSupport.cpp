// Two things that the compiler's code refers to and the platform's C run time keeps in its
// static part: _fltused, whose presence says that the module uses floating point, and
// __chkstk, which a function whose frame is larger than a page calls before it moves the stack
// pointer, so that each page below is touched in order and the guard page grows the stack.
// __chkstk takes the frame's size in RAX and must keep every register but R10 and R11.
extern "C" int _fltused = 0x9875;

__asm__(
    ".text\n"
    ".globl __chkstk\n"
    ".p2align 4\n"
    "__chkstk:\n"
    "    movq %rsp, %r10\n"
    "    addq $8, %r10\n"  // the caller's stack pointer, above the return address
    "    movq %rax, %r11\n"
    "1:\n"
    "    cmpq $0x1000, %r11\n"
    "    jb 2f\n"
    "    subq $0x1000, %r10\n"
    "    testq %r10, (%r10)\n"
    "    subq $0x1000, %r11\n"
    "    jmp 1b\n"
    "2:\n"
    "    subq %r11, %r10\n"
    "    testq %r10, (%r10)\n"
    "    ret\n");
