/*
 * Builds layered texts with newDText and checks where the layers stand, what setText keeps and
 * when the blurred shadow is replaced. A text has a face t1, an optional second face t2 and
 * outline, and a snapshot whose own group holds the shadow text t3. With refreshSnapshots on,
 * SnapshotHandler also lists the live snapshots in a set shared by all texts, so the tests look at
 * that set after a change, a removal or a plain drop. The flag must be installed before the text
 * is made.
 */
#include "ui/DText.h"
#include "core/colors.h"

#include "../core/core_fixture.h"
#include "engine/device_profile.h"
#include "engine/runtime.h"
#include "support/remote_values.h"

namespace vendrix::test {
namespace {

class DTextTest : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        engine::setCurrentDevice(*engine::deviceProfile("android-phone"));
        root = engine::Group::create();
    }
    void TearDown() override {
        // Removal comes before the reinstall, so the texts under root are gone when the module
        // starts again. A test may have removed root already, in which case this is a second
        // removeSelf on it.
        root->removeSelf();
        installDText(); // back to the flag's default for the next test
        CoreTest::TearDown();
    }
    // Starts the module with refreshSnapshots set as given.
    void install(bool refresh) {
        // The service lasts for this call alone: its destructor takes it away after installDText
        // has run. What follows in the test depends on what installDText took from the flag, not
        // on a later read.
        testing_support::RemoteValues remote;
        remote.set("refreshSnapshots", refresh);
        installDText();
    }
    DTextPtr make(const std::string& text, double size, bool skipT2 = false) {
        DTextOptions o;
        o.text = text;
        o.fontSize = size;
        o.skipT2 = skipT2;
        o.parent = root.get();
        return newDText(o);
    }
    // The snapshots the handler holds.
    static std::vector<const engine::Snapshot*> held() {
        // Raw pointers, compared by address and not owned; they are good for as long as the texts
        // that made them.
        std::vector<const engine::Snapshot*> out;
        for (const auto& e : SnapshotHandler::snapshots().items)
            out.push_back(e.raw);
        return out;
    }
    engine::GroupPtr root;
};

TEST_F(DTextTest, TheSecondFaceAndTheShadowSitBelowTheFaceBySize) {
    struct Case {
        double size, offset;
    };
    // y grows downwards: at size 100 the second face stands 6 below the face, at size 24 just 2.
    // The shadow shares the second face's place.
    for (auto c : {Case{100, 6}, Case{60, 4}, Case{24, 2}}) {
        auto t = make("١٢٣", c.size);
        EXPECT_DOUBLE_EQ(t->t2->y - t->t1->y, c.offset) << c.size;
        EXPECT_DOUBLE_EQ(t->snapshot->y, t->t2->y) << c.size;
        EXPECT_DOUBLE_EQ(t->snapshot->x, t->t2->x) << c.size;
    }
}

TEST_F(DTextTest, LayersStackShadowSecondFaceOutlineFace) {
    DTextOptions o;
    o.text = "مرحبا";
    o.fontSize = 50;
    // Giving an outline colour adds the fourth layer. Children count from 1, back to front, so
    // child(1) is drawn under the rest.
    o.t1OutlineColor = "#00ff00";
    o.t1Color = "#ff0000";
    o.t2Color = "#0000ff";
    o.parent = root.get();
    auto t = newDText(o);
    ASSERT_EQ(t->numChildren(), 4);
    EXPECT_EQ(t->child(1), t->snapshot);
    EXPECT_EQ(t->child(2), t->t2);
    EXPECT_EQ(t->child(3), t->t1Outline);
    EXPECT_EQ(t->child(4), t->t1);
    EXPECT_EQ(t->t1->fillColor, engine::Color::rgb255(255, 0, 0));
    EXPECT_EQ(t->t2->fillColor, engine::Color::rgb255(0, 0, 255));
    EXPECT_EQ(t->t1Outline->strokeWidth(), 2);
    // The shadow text lives in the snapshot's own group, at its centre.
    EXPECT_EQ(t->t3->parent(), &t->snapshot->group());
    EXPECT_EQ(t->t3->fillColor, engine::Color::rgb255(0, 0, 0));
    EXPECT_DOUBLE_EQ(t->t3->alpha, 0.45);
    // The margin of 9 around the shadow text equals the blur size checked below.
    EXPECT_DOUBLE_EQ(t->snapshot->width(), t->t3->width() + 9);
    EXPECT_DOUBLE_EQ(t->snapshot->height(), t->t3->height() + 9);
    ASSERT_NE(t->snapshot->effect.blur(), nullptr);
    EXPECT_EQ(t->snapshot->effect.get("horizontalBlurSize"), 9);
    EXPECT_EQ(t->snapshot->effect.get("verticalSigma"), 128);
}

TEST_F(DTextTest, WithoutASecondFaceTheGreenShadowSitsUnderTheFace) {
    auto t = make("نعم", 80, true);
    EXPECT_EQ(t->t2, nullptr);
    EXPECT_EQ(t->t3->fillColor, colors::toRGB("#0f620f"));
    EXPECT_DOUBLE_EQ(t->t3->alpha, 0.45);
    EXPECT_DOUBLE_EQ(t->snapshot->y, t->t1->y);
    EXPECT_EQ(t->numChildren(), 2);
}

TEST_F(DTextTest, SetTextKeepsTheAnchoredEdge) {
    struct Case {
        double anchorX;
        const char* edge;
    };
    for (auto c : {Case{1, "right"}, Case{0, "left"}, Case{0.5, "centre"}}) {
        DTextOptions o;
        o.text = "99";
        o.fontSize = 60;
        o.anchorX = c.anchorX;
        o.parent = root.get();
        auto t = newDText(o);
        t->x = 300;
        // Taken after x is set and before the text grows, so the two bounds differ by setText
        // alone. With anchorX 1 the text grows to the left, with 0 to the right, and with 0.5 x
        // itself stays.
        auto before = t->contentBounds();
        t->setText("100");
        auto after = t->contentBounds();
        EXPECT_GT(after.width(), before.width()) << c.edge;
        EXPECT_EQ(t->text, "100");
        EXPECT_EQ(t->t1->text(), "100");
        EXPECT_EQ(t->t3->text(), "100");
        if (c.anchorX == 1) {
            EXPECT_NEAR(after.xMax, before.xMax, 1e-6);
        } else if (c.anchorX == 0) {
            EXPECT_NEAR(after.xMin, before.xMin, 1e-6);
        } else {
            EXPECT_DOUBLE_EQ(t->x, 300);
        }
    }
}

TEST_F(DTextTest, TheShadowIsRemadeOnlyWhenItsSizeChanges) {
    install(true);
    auto t = make("9", 60);
    // Holding the old snapshot keeps its address from being reused, so the comparisons below can
    // tell a new one from it.
    auto first = t->snapshot;
    EXPECT_EQ(held(), std::vector<const engine::Snapshot*>{first.get()});

    t->setText("6"); // the same measure: the same snapshot, rendered again
    EXPECT_EQ(t->snapshot, first);

    // A wider text needs a larger snapshot. The shadow text moves into the new one's group, and
    // the new one takes the bottom place again, under the faces.
    t->setText("1000");
    EXPECT_NE(t->snapshot, first);
    EXPECT_TRUE(first->isRemoved());
    EXPECT_EQ(t->t3->parent(), &t->snapshot->group());
    EXPECT_EQ(t->child(1), t->snapshot);
    EXPECT_EQ(held(), std::vector<const engine::Snapshot*>{t->snapshot.get()});

    auto second = t->snapshot;
    t->setText("1000", std::nullopt, true); // forced
    EXPECT_NE(t->snapshot, second);
    EXPECT_EQ(SnapshotHandler::snapshots().size(), 1u);

    // Removing the text (here with its parent) takes its shadow out of the set.
    root->removeSelf();
    EXPECT_EQ(SnapshotHandler::snapshots().size(), 0u);
}

TEST_F(DTextTest, ATextDroppedWithoutRemovalLeavesNoShadowBehind) {
    install(true);
    {
        DTextOptions o;
        o.text = "قياس";
        o.fontSize = 40;
        auto measuring = newDText(o); // never in a group, never removed
        EXPECT_EQ(SnapshotHandler::snapshots().size(), 1u);
    }
    // The count is read after a resume, so the entry may go when the text dies or at the resume;
    // what must hold is that none is left by then.
    engine::Runtime::get().dispatchSystem("applicationResume");
    EXPECT_EQ(SnapshotHandler::snapshots().size(), 0u);
}

TEST_F(DTextTest, WithoutTheFlagNoSnapshotIsKept) {
    install(false);
    auto t = make("9", 60);
    t->setText("1000");
    EXPECT_FALSE(SnapshotHandler::inUse());
    EXPECT_EQ(SnapshotHandler::snapshots().size(), 0u);
}

TEST_F(DTextTest, RemovingATextBeforeItsShadowSettlesIsSafe) {
    install(true);
    auto t = make("مرحبا", 60);
    // The forced remake is followed at once by the removal; the 200 ms below give delayed work
    // time to run against the removed text.
    t->setText("مرحبا بك", std::nullopt, true);
    t->removeSelf();
    engine::Runtime::get().runVirtualFor(200);
    EXPECT_EQ(SnapshotHandler::snapshots().size(), 0u);
    EXPECT_FALSE(engine::Runtime::get().hasUnhandledErrors());
}

TEST_F(DTextTest, TheCallersOptionsStayAsTheyWere) {
    DTextOptions o;
    o.text = "٥";
    o.fontSize = 40;
    o.parent = root.get();
    auto a = newDText(o);
    // If newDText wrote a computed offset back into the options, the second text would start from
    // it and stand elsewhere than the first.
    auto b = newDText(o);
    EXPECT_EQ(a->x, b->x);
    EXPECT_EQ(a->t2->y, b->t2->y);
    EXPECT_FALSE(o.dy.has_value());
}

} // namespace
} // namespace vendrix::test
