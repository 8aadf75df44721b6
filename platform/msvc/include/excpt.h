// Wine's excpt.h gives the names of the compiler's structured-exception intrinsics only when told
// that the compiler has them, which clang-cl does.
#pragma once

#include_next <excpt.h>

#ifndef GetExceptionCode
#define GetExceptionCode _exception_code
#define GetExceptionInformation() ((struct _EXCEPTION_POINTERS*)_exception_info())
#define AbnormalTermination _abnormal_termination
#endif
