/*
 * Counts through const methods, so const objects can be shared too; the deletion comes last, as no
 * member may be touched after it.
 */
#include "platform/kry/CountedRef.h"

namespace krycore::utility {

RefCounted::~RefCounted() = default;

void RefCounted::AddRef() const {
    ++refCount_;
}

void RefCounted::Release() const {
    if (--refCount_ == 0) delete this;
}

}  // namespace krycore::utility
