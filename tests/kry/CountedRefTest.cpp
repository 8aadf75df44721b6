/*
 * Checks the counted and the single-owner pointer by letting each test object add to a counter
 * when it is destroyed. The counter belongs to the test, so it can be read after the object is
 * gone, and it is declared ahead of the pointers so that it outlives them. Copies raise the count,
 * while moves and Detach pass it on unchanged.
 */
#include "platform/kry/CountedRef.h"

#include <gtest/gtest.h>

#include "platform/kry/ScopedPtr.h"

namespace {

using krycore::utility::MakeRef;
using krycore::utility::RefCounted;
using krycore::utility::RefPtr;
using krycore::utility::ScopedPtr;

struct Probe : RefCounted {
    explicit Probe(int* destroyed) : destroyed(destroyed) {}
    ~Probe() override { ++*destroyed; }
    int* destroyed;
};

struct DerivedProbe : Probe {
    using Probe::Probe;
};

TEST(CountedRef, LastReferenceFreesTheObject) {
    int destroyed = 0;
    RefPtr<Probe> first = MakeRef<Probe>(&destroyed);
    EXPECT_EQ(first->GetRefCount(), 1);
    {
        RefPtr<Probe> copy = first;
        // The count lives in the object, so a pointer built from the plain address joins the same
        // count: first, copy and fromPlain make 3.
        RefPtr<Probe> fromPlain(first.get());
        EXPECT_EQ(first->GetRefCount(), 3);
    }
    EXPECT_EQ(first->GetRefCount(), 1);
    RefPtr<Probe> moved = std::move(first);
    EXPECT_FALSE(first);
    EXPECT_EQ(moved->GetRefCount(), 1);
    EXPECT_EQ(destroyed, 0);
    moved.reset();
    EXPECT_EQ(destroyed, 1);
    // Resetting an empty pointer must not release a second time.
    moved.reset();
    EXPECT_EQ(destroyed, 1);
}

TEST(CountedRef, AssignmentDropsTheOldObjectAndSurvivesSelfAssignment) {
    int destroyedA = 0, destroyedB = 0;
    RefPtr<Probe> a = MakeRef<Probe>(&destroyedA);
    RefPtr<Probe> b = MakeRef<Probe>(&destroyedB);
    a = b;
    EXPECT_EQ(destroyedA, 1);
    EXPECT_EQ(b->GetRefCount(), 2);
    auto& alias = a;
    a = alias;
    EXPECT_EQ(b->GetRefCount(), 2);
    a = nullptr;
    b = nullptr;
    EXPECT_EQ(destroyedB, 1);
}

TEST(CountedRef, DerivedToBaseKeepsOneCountAndDetachHandsItOver) {
    int destroyed = 0;
    RefPtr<DerivedProbe> derived = MakeRef<DerivedProbe>(&destroyed);
    RefPtr<Probe> base = derived;
    EXPECT_EQ(base->GetRefCount(), 2);
    EXPECT_TRUE(base == derived);
    RefPtr<Probe> movedBase = std::move(derived);
    EXPECT_EQ(base->GetRefCount(), 2);
    // Detach empties the pointer without lowering the count, so plain now owes one Release. The
    // count goes from 2 to 1 with base.reset() and to 0 with that Release.
    Probe* plain = movedBase.Detach();
    EXPECT_EQ(plain->GetRefCount(), 2);
    base.reset();
    EXPECT_EQ(destroyed, 0);
    plain->Release();
    EXPECT_EQ(destroyed, 1);
}

TEST(ScopedPtr, DeletesOnScopeEndUnlessReleased) {
    int destroyed = 0;
    struct Owned {
        int* destroyed;
        ~Owned() { ++*destroyed; }
    };
    {
        ScopedPtr<Owned> owner(new Owned{&destroyed});
        // reset deletes the object held before, giving 1; the end of the scope deletes the new
        // one, giving 2.
        owner.reset(new Owned{&destroyed});
        EXPECT_EQ(destroyed, 1);
    }
    EXPECT_EQ(destroyed, 2);
    ScopedPtr<Owned> owner(new Owned{&destroyed});
    delete owner.release();
    EXPECT_FALSE(owner);
    EXPECT_EQ(destroyed, 3);
}

}  // namespace
