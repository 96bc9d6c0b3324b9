// Posing skeletons: world transforms under every inheritance mode, the skeleton's own flip,
// curves between keys, IK and transform constraints, region corners and weighted mesh vertices,
// all against poses worked out by hand.
#include <cmath>

#include <gtest/gtest.h>

#include "skeleton_support.h"

using namespace skeleton_test;

namespace {

struct WorldCase {
    const char* name;
    const char* parent; // JSON fields of the parent bone
    const char* child;  // JSON fields of the child bone
    double skeletonScaleY;
    double a, b, c, d, worldX, worldY;
};

class WorldTransform : public ::testing::TestWithParam<WorldCase> {};

} // namespace

TEST_P(WorldTransform, MatchesTheHandWorkedPose) {
    const WorldCase& k = GetParam();
    auto data = readSkeleton(std::string(R"("bones": [{"name": "p", )") + k.parent +
                             R"(}, {"name": "c", "parent": "p", )" + k.child + "}]");
    ASSERT_TRUE(data);
    auto sk = Skeleton::create(data);
    sk->scaleY = k.skeletonScaleY;
    sk->updateWorldTransform();
    const Bone& c = *sk->findBone("c");
    EXPECT_NEAR(c.a, k.a, 1e-9);
    EXPECT_NEAR(c.b, k.b, 1e-9);
    EXPECT_NEAR(c.c, k.c, 1e-9);
    EXPECT_NEAR(c.d, k.d, 1e-9);
    EXPECT_NEAR(c.worldX, k.worldX, 1e-9);
    EXPECT_NEAR(c.worldY, k.worldY, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Inheritance, WorldTransform,
    ::testing::Values(
        WorldCase{"rotatedParent", R"("rotation": 90)", R"("x": 10)", 1, 0, -1, 1, 0, 0, 10},
        WorldCase{"scaledParentTurnedChild", R"("scaleX": 2, "scaleY": 3)",
                  R"("x": 10, "rotation": 90)", 1, 0, -2, 3, 0, 20, 0},
        // shearY 45 tilts the parent's y axis to 135 degrees.
        WorldCase{"shearedParent", R"("shearY": 45)", R"("y": 10)", 1, 1, -M_SQRT1_2, 0, M_SQRT1_2,
                  -10 * M_SQRT1_2, 10 * M_SQRT1_2},
        WorldCase{"onlyTranslation", R"("rotation": 90, "scaleX": 2, "scaleY": 2)",
                  R"("x": 10, "transform": "onlyTranslation")", 1, 1, 0, 0, 1, 0, 20},
        WorldCase{"noRotationKeepsUniformScale", R"("rotation": 90, "scaleX": 2, "scaleY": 2)",
                  R"("x": 10, "transform": "noRotationOrReflection")", 1, 2, 0, 0, 2, 0, 20},
        // The parent's x axis (scale 2) points up, so the child is stretched upwards.
        WorldCase{"noRotationKeepsScaleAlongParentAxes", R"("rotation": 90, "scaleX": 2)",
                  R"("x": 10, "transform": "noRotationOrReflection")", 1, 1, 0, 0, 2, 0, 20},
        WorldCase{"noScaleKeepsTurn", R"("rotation": 90, "scaleX": 2, "scaleY": 2)",
                  R"("x": 10, "transform": "noScale")", 1, 0, -1, 1, 0, 0, 20},
        WorldCase{"noScaleKeepsMirror", R"("scaleX": -1)", R"("transform": "noScale")", 1, -1, 0, 0,
                  1, 0, 0},
        WorldCase{"noScaleOrReflectionDropsMirror", R"("scaleX": -1)",
                  R"("transform": "noScaleOrReflection")", 1, -1, 0, 0, -1, 0, 0},
        // Flipped skeleton: the child's turn is the flipped image of the unflipped one.
        WorldCase{"noScaleUnderFlippedSkeleton", R"("rotation": 90, "scaleX": 2, "scaleY": 2)",
                  R"("x": 10, "transform": "noScale")", -1, 0, -1, -1, 0, 0, -20},
        WorldCase{"normalUnderFlippedSkeleton", R"("rotation": 90)", R"("x": 10)", -1, 0, -1, -1, 0,
                  0, -10}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CurveTest, BezierLinearAndSteppedSampling) {
    // Handles (0.5, 0) and (0.5, 1) of the unit square: at curve parameter 0.25 the time is
    // 0.296875 and the value 0.15625; the curve is symmetric about its middle.
    Curve ease{Curve::Kind::Bezier, 0.5, 0, 0.5, 90};
    EXPECT_NEAR(bezierValue(0.296875, 0, 0, ease, 1, 90), 0.15625 * 90, 1e-6);
    EXPECT_NEAR(bezierValue(0.5, 0, 0, ease, 1, 90), 45, 1e-6);
    EXPECT_NEAR(bezierValue(1 - 0.296875, 0, 0, ease, 1, 90), 90 - 0.15625 * 90, 1e-6);
    // Handles on the straight line sample as linear, also on a key interval not starting at 0.
    Curve straight{Curve::Kind::Bezier, 2 + 2.0 / 3, 10 + 20.0 / 3, 2 + 4.0 / 3, 10 + 40.0 / 3};
    EXPECT_NEAR(bezierValue(2.5, 2, 10, straight, 4, 30), 15, 1e-6);

    // The same through a file: rotate keys with a bezier, then stepped, then linear.
    auto data = readSkeleton(R"("bones": [{"name": "root"}], "animations": {"a": {"bones": {"root":
        {"rotate": [{"time": 0, "value": 0, "curve": [0.5, 0, 0.5, 90]}, {"time": 1, "value": 90,
         "curve": "stepped"}, {"time": 2, "value": 30}, {"time": 3, "value": 60}]}}}})");
    ASSERT_TRUE(data);
    const Animation* a = data->findAnimation("a");
    ASSERT_TRUE(a);
    EXPECT_DOUBLE_EQ(a->duration, 3);
    const CurveKeys& keys = a->bones[0].keys;
    struct {
        double t, value;
    } cases[] = {{0.296875, 14.0625}, {0.5, 45}, {1.5, 90}, {1.999, 90}, {2, 30},
                 {2.5, 45},           {3, 60},   {7, 60},   {-1, 0}};
    for (auto& c : cases)
        EXPECT_NEAR(keys.sample(c.t, 0), c.value, 1e-6) << "t=" << c.t;
}

TEST(ConstraintTest, TwoBoneIkBendsEitherWay) {
    // Two bones of length 10 from the origin reaching for (10, 10): the elbow sits at (10, 0)
    // bending positively, at (0, 10) the other way.
    struct {
        const char* bend;
        double upperRot, lowerRot, elbowX, elbowY;
    } cases[] = {{"true", 0, 90, 10, 0}, {"false", 90, -90, 0, 10}};
    for (auto& k : cases) {
        auto data = readSkeleton(std::string(R"("bones": [{"name": "root"},
            {"name": "upper", "parent": "root", "length": 10},
            {"name": "lower", "parent": "upper", "x": 10, "length": 10},
            {"name": "target", "parent": "root", "x": 10, "y": 10}],
            "ik": [{"name": "reach", "bones": ["upper", "lower"], "target": "target",
                    "bendPositive": )") +
                                 k.bend + "}]");
        ASSERT_TRUE(data);
        auto sk = Skeleton::create(data);
        sk->updateWorldTransform();
        const Bone& upper = *sk->findBone("upper");
        const Bone& lower = *sk->findBone("lower");
        EXPECT_NEAR(upper.arotation, k.upperRot, 1e-6) << k.bend;
        EXPECT_NEAR(lower.arotation, k.lowerRot, 1e-6) << k.bend;
        EXPECT_NEAR(lower.worldX, k.elbowX, 1e-6) << k.bend;
        EXPECT_NEAR(lower.worldY, k.elbowY, 1e-6) << k.bend;
        // The chain's end is on the target.
        vendrix::engine::Point tip = lower.localToWorld({10, 0});
        EXPECT_NEAR(tip.x, 10, 1e-6) << k.bend;
        EXPECT_NEAR(tip.y, 10, 1e-6) << k.bend;
        EXPECT_DOUBLE_EQ(upper.rotation, 0); // the local pose stays as animated
    }
}

TEST(ConstraintTest, OneBoneIkAndTransformConstraintMixes) {
    auto data = readSkeleton(R"("bones": [{"name": "root"}, {"name": "arm", "parent": "root"},
        {"name": "aim", "parent": "root", "y": 5}, {"name": "leader", "parent": "root",
         "rotation": 60, "x": 4}, {"name": "follower", "parent": "root"},
         {"name": "copy", "parent": "root", "x": 1}],
        "ik": [{"name": "point", "bones": ["arm"], "target": "aim", "mix": 0.5}],
        "transform": [{"name": "half", "bones": ["follower"], "target": "leader",
                       "mixRotate": 0.5, "mixX": 0, "mixScaleX": 0, "mixShearY": 0},
                      {"name": "all", "bones": ["copy"], "target": "leader", "rotation": 10,
                       "x": 2, "mixScaleX": 0, "mixShearY": 0}])");
    ASSERT_TRUE(data);
    EXPECT_DOUBLE_EQ(data->transforms[0].mixY, 0); // mixY defaults to mixX
    auto sk = Skeleton::create(data);
    sk->updateWorldTransform();
    EXPECT_NEAR(sk->findBone("arm")->worldRotationX(), 45, 1e-6);
    EXPECT_NEAR(sk->findBone("follower")->worldRotationX(), 30, 1e-6);
    const Bone& copy = *sk->findBone("copy");
    EXPECT_NEAR(copy.worldRotationX(), 70, 1e-6);
    // Moved onto the leader's local point (2, 0): 4 + 2 cos 60, 2 sin 60.
    EXPECT_NEAR(copy.worldX, 5, 1e-6);
    EXPECT_NEAR(copy.worldY, std::sqrt(3.0), 1e-6);
    EXPECT_NEAR(copy.arotation, 70, 1e-6); // applied values follow the world transform
}

TEST(AttachmentTest, RegionCornersAndWeightedMeshVertices) {
    auto data = readSkeleton(R"("bones": [{"name": "root"}, {"name": "a", "parent": "root"},
        {"name": "b", "parent": "root", "x": 10, "rotation": 90}],
        "slots": [{"name": "s", "bone": "a", "attachment": "body"},
                  {"name": "m", "bone": "a", "attachment": "gem"}],
        "skins": [{"name": "default", "attachments": {
          "s": {"body": {"x": 5, "width": 20, "height": 10}},
          "m": {"gem": {"type": "mesh", "uvs": [0, 0, 1, 0, 1, 1], "triangles": [0, 1, 2],
                "vertices": [2, 1, 0, 5, 0.5, 2, 5, 0, 0.5,  1, 2, 2, 1, 1,  1, 1, 3, 4, 1]}}}}])");
    ASSERT_TRUE(data);
    auto sk = Skeleton::create(data);
    sk->updateWorldTransform();
    std::vector<float> v;
    Slot& region = *sk->findSlot("s");
    sk->computeVertices(region, *region.attachment, v);
    // A 20x10 box centred on (5, 0): bottom-left, top-left, top-right, bottom-right.
    const float corners[8] = {-5, -5, -5, 5, 15, 5, 15, -5};
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(v[i], corners[i], 1e-5) << i;
    Slot& mesh = *sk->findSlot("m");
    ASSERT_TRUE(mesh.attachment->weighted);
    sk->computeVertices(mesh, *mesh.attachment, v);
    // Half of bone a's (0, 5) and half of bone b's (5, 0), which b (at (10, 0), turned a
    // quarter) puts at (10, 5): (5, 5).
    EXPECT_NEAR(v[0], 5, 1e-5);
    EXPECT_NEAR(v[1], 5, 1e-5);
    // Wholly on b: (2, 1) -> (9, 2); wholly on a: (3, 4) stays.
    EXPECT_NEAR(v[2], 9, 1e-5);
    EXPECT_NEAR(v[3], 2, 1e-5);
    EXPECT_NEAR(v[4], 3, 1e-5);
    EXPECT_NEAR(v[5], 4, 1e-5);
    // The mesh follows its bones frame to frame.
    sk->findBone("b")->x = 20;
    sk->updateWorldTransform();
    sk->computeVertices(mesh, *mesh.attachment, v);
    EXPECT_NEAR(v[0], 10, 1e-5);
}

TEST(ConstraintTest, TimelinesKeyTheConstraintMixes) {
    auto data = readSkeleton(R"("bones": [{"name": "root"}, {"name": "arm", "parent": "root"},
        {"name": "aim", "parent": "root", "y": 5}, {"name": "leader", "parent": "root",
         "rotation": 60}, {"name": "follower", "parent": "root"}],
        "ik": [{"name": "point", "bones": ["arm"], "target": "aim", "mix": 0}],
        "transform": [{"name": "copy", "bones": ["follower"], "target": "leader", "mixX": 0,
                       "mixScaleX": 0, "mixShearY": 0}],
        "animations": {"a": {"ik": {"point": [{"mix": 0}, {"time": 1, "mix": 1}]},
                             "transform": {"copy": [{"mixRotate": 0.5, "mixX": 0, "mixScaleX": 0,
                                                     "mixShearY": 0}]}}})");
    ASSERT_TRUE(data);
    auto sk = Skeleton::create(data);
    const Animation& a = *data->findAnimation("a");
    EXPECT_EQ(a.constraints[1].keys.keys[0].values[2], 0); // mixY follows mixX
    poseAnimation(a, *sk, 0.5);
    sk->updateWorldTransform();
    EXPECT_NEAR(sk->findBone("arm")->worldRotationX(), 45, 1e-6);
    EXPECT_NEAR(sk->findBone("follower")->worldRotationX(), 30, 1e-6);
    sk->setToSetupPose();
    sk->updateWorldTransform();
    EXPECT_NEAR(sk->findBone("arm")->worldRotationX(), 0, 1e-6);
    EXPECT_NEAR(sk->findBone("follower")->worldRotationX(), 60, 1e-6);
}

TEST(AttachmentTest, DeformTimelinesMoveMeshVertices) {
    auto data = readSkeleton(R"("bones": [{"name": "root"}, {"name": "a", "parent": "root"},
        {"name": "b", "parent": "root", "x": 10}],
        "slots": [{"name": "m", "bone": "a", "attachment": "gem"},
                  {"name": "w", "bone": "a", "attachment": "gem"}],
        "skins": [{"name": "default", "attachments": {
          "m": {"gem": {"type": "mesh", "uvs": [0, 0, 1, 0, 1, 1], "triangles": [0, 1, 2],
                "vertices": [0, 0, 10, 0, 0, 10]}},
          "w": {"gem": {"type": "mesh", "uvs": [0, 0, 1, 0, 1, 1], "triangles": [0, 1, 2],
                "vertices": [2, 1, 0, 0, 0.5, 2, 0, 0, 0.5,  1, 1, 1, 1, 1,  1, 2, 1, 1, 1]}}}}],
        "animations": {"bend": {"deform": {"default": {
          "m": {"gem": [{"time": 0}, {"time": 1, "offset": 2, "vertices": [4, 6]}]},
          "w": {"gem": [{"time": 0}, {"time": 1, "offset": 2, "vertices": [8, 2],
                         "curve": "stepped"}, {"time": 2}]}}}}})");
    ASSERT_TRUE(data);
    auto sk = Skeleton::create(data);
    const Animation& bend = *data->findAnimation("bend");
    std::vector<float> v;
    struct {
        double t;
        float mx, my; // the plain mesh's second vertex
        float wx, wy; // the weighted mesh's first vertex: half a, half b
    } cases[] = {{0, 10, 0, 5, 0}, {0.5, 12, 3, 7, 0.5}, {1, 14, 6, 9, 1}, {1.5, 14, 6, 9, 1}};
    for (auto& c : cases) {
        poseAnimation(bend, *sk, c.t);
        sk->updateWorldTransform();
        Slot& m = *sk->findSlot("m");
        sk->computeVertices(m, *m.attachment, v);
        EXPECT_NEAR(v[2], c.mx, 1e-5) << c.t;
        EXPECT_NEAR(v[3], c.my, 1e-5) << c.t;
        Slot& w = *sk->findSlot("w");
        sk->computeVertices(w, *w.attachment, v);
        EXPECT_NEAR(v[0], c.wx, 1e-5) << c.t;
        EXPECT_NEAR(v[1], c.wy, 1e-5) << c.t;
    }
    sk->setToSetupPose();
    EXPECT_TRUE(sk->findSlot("m")->deform.empty());
}
