/*
 * Checks that callbacks guarded by a token stop once its scope ends, and that an owner tied to a
 * display object reports it gone after removal or destruction.
 */
#include <gtest/gtest.h>

#include "engine/liveness.h"
#include "engine/shapes.h"

using namespace vendrix::engine;

TEST(Liveness, TokensDieWithTheirLiveness) {
    LivenessToken t;
    EXPECT_FALSE(t.alive()); // a default token belongs to nothing
    int calls = 0;
    {
        Liveness screen;
        t = screen.token();
        auto fn = guarded(t, [&](int n) { calls += n; });
        fn(2);
        EXPECT_TRUE(t.alive());
        screen.end();
        // Skipped because end() has already run, although screen itself still exists, so calls
        // stays at 2 instead of reaching 7.
        fn(5);
    }
    EXPECT_FALSE(t.alive());
    EXPECT_EQ(calls, 2);
}

TEST(Liveness, OwnerOfAnObjectIsGoneOnceRemoved) {
    auto g = Group::create();
    auto r = Rect::create(0, 0, 1, 1, g.get());
    Owner byChild(r), none;
    EXPECT_FALSE(byChild.gone());
    g->removeSelf(); // an ancestor's removal counts
    EXPECT_TRUE(byChild.gone());
    EXPECT_FALSE(none.gone());
    Owner dead;
    {
        auto tmp = Rect::create(0, 0, 1, 1);
        dead = Owner(tmp);
    }
    EXPECT_TRUE(dead.gone());
}
