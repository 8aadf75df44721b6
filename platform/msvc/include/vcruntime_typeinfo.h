// type_info in the layout of the platform's C++ run time: a table pointer, the undecorated name
// once asked for, then the decorated name. Comparing, hashing and undecorating are the run
// time's exported functions; the table and the list of undecorated names of this module are
// written by hand in platform/msvc/runtime.
#pragma once

#include <stddef.h>

#include <vcruntime_exception.h>

extern "C" {
struct __std_type_info_data {
    const char* __undecorated;
    const char __decorated[1];
};
// The head of a module's list of undecorated names; the run time takes it as an opaque header
// of a lock-free list, two machine words, aligned to 16.
struct alignas(16) __type_info_node {
    unsigned long long __header[2];
};
extern __type_info_node __tga_type_info_names;

__declspec(dllimport) int __cdecl __std_type_info_compare(const __std_type_info_data* __left,
                                                          const __std_type_info_data* __right);
__declspec(dllimport) size_t __cdecl __std_type_info_hash(const __std_type_info_data* __data);
__declspec(dllimport) const
    char* __cdecl __std_type_info_name(__std_type_info_data* __data, __type_info_node* __names);
}

class type_info {
  public:
    type_info(const type_info&) = delete;
    type_info& operator=(const type_info&) = delete;

    size_t hash_code() const noexcept { return __std_type_info_hash(&__data_); }
    bool operator==(const type_info& __other) const noexcept {
        return __std_type_info_compare(&__data_, &__other.__data_) == 0;
    }
    bool before(const type_info& __other) const noexcept {
        return __std_type_info_compare(&__data_, &__other.__data_) < 0;
    }
    const char* name() const noexcept {
        return __std_type_info_name(&__data_, &__tga_type_info_names);
    }
    const char* raw_name() const noexcept { return __data_.__decorated; }

    virtual ~type_info() noexcept;

  private:
    mutable __std_type_info_data __data_;
};

namespace std {

using ::type_info;

class bad_cast : public exception {
  public:
    bad_cast() noexcept : exception("bad cast", 1) {}
};

class bad_typeid : public exception {
  public:
    bad_typeid() noexcept : exception("bad typeid", 1) {}
};

}  // namespace std
