// std::exception and the allocation failures in the layout of the platform's C++ run time
// (vcruntime140.dll), so that an exception thrown here is one that a host built with the
// platform's compiler catches: a table pointer, then the message and whether the object owns
// it. Copying and freeing the message are the run time's own exported functions.
#pragma once

#include <stddef.h>

extern "C" {
struct __std_exception_data {
    const char* __what;
    bool __owned;
};
__declspec(dllimport) void __cdecl __std_exception_copy(const __std_exception_data* __from,
                                                        __std_exception_data* __to);
__declspec(dllimport) void __cdecl __std_exception_destroy(__std_exception_data* __data);
}

namespace std {

class exception {
  public:
    exception() noexcept : __data_() {}
    explicit exception(const char* const __what) noexcept : __data_() {
        const __std_exception_data __init = {__what, true};
        __std_exception_copy(&__init, &__data_);
    }
    // A message that lives as long as the program, which the object does not copy.
    exception(const char* const __what, int) noexcept : __data_() { __data_.__what = __what; }
    exception(const exception& __other) noexcept : __data_() {
        __std_exception_copy(&__other.__data_, &__data_);
    }
    exception& operator=(const exception& __other) noexcept {
        if (this != &__other) {
            __std_exception_destroy(&__data_);
            __std_exception_copy(&__other.__data_, &__data_);
        }
        return *this;
    }
    virtual ~exception() noexcept { __std_exception_destroy(&__data_); }
    virtual const char* what() const noexcept {
        return __data_.__what ? __data_.__what : "Unknown exception";
    }

  private:
    __std_exception_data __data_;
};

class bad_exception : public exception {
  public:
    bad_exception() noexcept : exception("bad exception", 1) {}
};

class bad_alloc : public exception {
  public:
    bad_alloc() noexcept : exception("bad allocation", 1) {}

  private:
    friend class bad_array_new_length;
    explicit bad_alloc(const char* const __what) noexcept : exception(__what, 1) {}
};

class bad_array_new_length : public bad_alloc {
  public:
    bad_array_new_length() noexcept : bad_alloc("bad array new length") {}
};

}  // namespace std
