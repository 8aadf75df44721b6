// type_info's table of virtual functions and its destructor, which the platform's C run time
// keeps in its static part: every type descriptor that the compiler emits points at the table
// "??_7type_info@@6B@". This file is compiled without RTTI, so that the compiler emits no table
// of its own for the class; the table here has the one slot of the class, its deleting
// destructor. The undecorated names that name() makes are kept in a list of this module's,
// freed when the module ends.
#include <stdlib.h>

#include <typeinfo>

#include "platform/msvc/runtime/Module.h"

extern "C" __type_info_node __tga_type_info_names = {};

extern "C" __declspec(dllimport) void __cdecl __std_type_info_destroy_list(__type_info_node* names);

type_info::~type_info() noexcept {}

namespace {

// The deleting destructor's form: bit 0 of the flags asks for the memory to be freed too.
void* DeleteTypeInfo(type_info* self, unsigned int flags) {
    self->~type_info();
    if ((flags & 1) != 0) ::operator delete(self);
    return self;
}

}  // namespace

extern "C" void* (*const tga_type_info_table[1])(type_info*,
                                                 unsigned int)__asm__("??_7type_info@@6B@") = {
    &DeleteTypeInfo};

namespace tga::crt {

void ReleaseTypeNames() {
    __std_type_info_destroy_list(&__tga_type_info_names);
}

}  // namespace tga::crt
