/*
 * Exercises stack layout: HStack, VStack and ZStack views built from fixed boxes, width-capped
 * flexible rectangles, texts and spacers. Each view is laid out with LayoutResult in a given size
 * and then queried by tag. The tests cover how the main axis is shared among children of differing
 * flexibility and priority, cross-axis alignment, spacing around empty children, and ZStack
 * sizing. A final test builds a padded, card-shaped list and checks where its rows and footer
 * land.
 */
#include "TessiroKorvel/cards/layout/Layout.h"
#include "TessiroKorvel/cards/layout/Shape.h"
#include "TessiroKorvel/cards/layout/Text.h"

#include <gtest/gtest.h>

using namespace korvel::layout;

namespace {

View box(double w, double h)
{
    // A fixed frame gives a box of exactly w by h that neither grows nor shrinks.
    return Rectangle().frame(w, h);
}

// A text that takes exactly `w` points of ideal width: a flexible rectangle capped at w.
View flexible(double maxW, double h)
{
    // Equal min and max heights pin the height to h, so only the width flexes, up to maxW.
    return Rectangle().frame(FlexFrame { .maxWidth = maxW, .minHeight = h, .maxHeight = h });
}

const Font body = Font::system(20);

} // namespace

TEST(StackLayoutTest, FixedChildTextAndSpacerShareTheRow)
{
    // Builds the same three-child row at any width, so the wide and narrow cases differ only in
    // the width offered.
    auto row = [](double width) {
        return LayoutResult(HStack(VAlign::center, 0,
                                { box(100, 20).tag("fixed"), Text("Hello world").font(body).lineLimit(1).tag("text"),
                                    Spacer(20).tag("spacer") })
                                .frame(width, 40),
            QSizeF(width, 40));
    };
    const LayoutResult wide = row(400);
    const QRectF fixed = *wide.frame("fixed");
    const QRectF text = *wide.frame("text");
    const QRectF spacer = *wide.frame("spacer");
    EXPECT_DOUBLE_EQ(fixed.left(), 0);
    EXPECT_DOUBLE_EQ(fixed.width(), 100);
    EXPECT_DOUBLE_EQ(text.left(), 100);
    // The text keeps its ideal width and the spacer takes the rest of the row.
    const double ideal = LayoutResult(Text("Hello world").font(body), QSizeF(1000, 100)).rootFrame().width();
    // The ideal width comes from laying out the same text alone in an ample 1000x100 area.
    EXPECT_NEAR(text.width(), ideal, 1e-6);
    EXPECT_NEAR(spacer.left(), text.right(), 1e-6);
    EXPECT_NEAR(spacer.right(), 400, 1e-6);

    // Too narrow: the spacer keeps at least its minimum, the text gets what is left and
    // is cut (its cut form may be a little narrower than what it was offered).
    const double narrowWidth = 100 + 20 + ideal / 2;
    // narrowWidth is 100 for the box, 20 for the spacer minimum and half the text's ideal width,
    // so the text is offered about half of what it wants.
    const LayoutResult narrow = row(narrowWidth);
    EXPECT_GE(narrow.frame("spacer")->width(), 20 - 1e-6);
    EXPECT_LE(narrow.frame("text")->width(), ideal / 2 + 1e-6);
    EXPECT_NEAR(narrow.frame("text")->right(), narrow.frame("spacer")->left(), 1e-6);
    EXPECT_NEAR(narrow.frame("spacer")->right(), narrowWidth, 1e-6);
    ASSERT_EQ(narrow.texts().size(), 1u);
    // The cut text ends with the U+2026 ellipsis.
    EXPECT_TRUE(narrow.texts()[0].text.endsWith(QChar(0x2026)));
}

TEST(StackLayoutTest, LeastFlexibleChildrenAreSizedFirst)
{
    // Two flexible children share what the rigid one leaves, equally.
    const LayoutResult r(
        HStack(VAlign::center, 10, { flexible(infinity, 10).tag("a"), box(80, 10), flexible(infinity, 10).tag("b") }),
        QSizeF(500, 10));
    // 500 minus two gaps of 10 minus the 80-wide box leaves 400, which the two unbounded children
    // split into 200 each.
    EXPECT_NEAR(r.frame("a")->width(), (500 - 20 - 80) / 2.0, 1e-6);
    EXPECT_NEAR(r.frame("b")->width(), (500 - 20 - 80) / 2.0, 1e-6);
    // A capped child that needs less than its share gives the rest to the other.
    const LayoutResult capped(
        HStack(VAlign::center, 0, { flexible(50, 10).tag("a"), flexible(infinity, 10).tag("b") }), QSizeF(500, 10));
    // "a" stops at its cap of 50, and "b" takes the remaining 500 - 50 = 450.
    EXPECT_NEAR(capped.frame("a")->width(), 50, 1e-6);
    EXPECT_NEAR(capped.frame("b")->width(), 450, 1e-6);
}

TEST(StackLayoutTest, LayoutPriorityIsServedFirst)
{
    const LayoutResult r(HStack(VAlign::center, 0,
                             { flexible(infinity, 10).tag("low"), flexible(300, 10).layoutPriority(1).tag("high") }),
        QSizeF(400, 10));
    // The priority-1 child is sized first and takes its cap of 300, and "low" gets the remaining
    // 100 of 400.
    EXPECT_NEAR(r.frame("high")->width(), 300, 1e-6);
    EXPECT_NEAR(r.frame("low")->width(), 100, 1e-6);
}

TEST(StackLayoutTest, SpacerPushesTheFooterToTheBottom)
{
    const LayoutResult r(
        VStack(HAlign::leading, 0, { box(200, 100).tag("header"), Spacer(0), box(300, 40).tag("footer") })
            .frame(FlexFrame { .maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading() }),
        QSizeF(600, 500));
    EXPECT_DOUBLE_EQ(r.frame("header")->top(), 0);
    // The outer unbounded frame fills 600x500, and the spacer takes the slack, so the footer ends
    // at 500.
    EXPECT_DOUBLE_EQ(r.frame("footer")->bottom(), 500);
    EXPECT_DOUBLE_EQ(r.frame("footer")->left(), 0);
}

TEST(StackLayoutTest, CrossAxisAlignment)
{
    struct Row
    {
        HAlign alignment;
        double expectedLeft;
    };
    // The stack is 200 wide from the larger box, so the 100-wide box sits at 0, (200-100)/2 = 50,
    // or 100.
    for (Row row : { Row { HAlign::leading, 0 }, Row { HAlign::center, 50 }, Row { HAlign::trailing, 100 } }) {
        SCOPED_TRACE(int(row.alignment));
        const LayoutResult r(VStack(row.alignment, 0, { box(200, 10), box(100, 10).tag("small") }), QSizeF(200, 20));
        EXPECT_DOUBLE_EQ(r.frame("small")->left(), row.expectedLeft);
    }
    struct VRow
    {
        VAlign alignment;
        double expectedTop;
    };
    // The row is 40 high, so the 10-high box sits at 0, 15 or 30.
    for (VRow row : { VRow { VAlign::top, 0 }, VRow { VAlign::center, 15 }, VRow { VAlign::bottom, 30 } }) {
        SCOPED_TRACE(int(row.alignment));
        const LayoutResult r(HStack(row.alignment, 0, { box(10, 40), box(10, 10).tag("small") }), QSizeF(20, 40));
        EXPECT_DOUBLE_EQ(r.frame("small")->top(), row.expectedTop);
    }
}

TEST(StackLayoutTest, EmptyChildrenTakeNoSpacing)
{
    // View() and Empty() take no spacing, so the height is 10 + 30 + 10 = 50 rather than 10 + 3*30
    // + 10.
    const LayoutResult r(
        VStack(HAlign::leading, 30, { box(10, 10), View(), Empty(), box(10, 10).tag("second") }), QSizeF(10, 100));
    EXPECT_DOUBLE_EQ(r.rootFrame().height(), 50);
    EXPECT_DOUBLE_EQ(r.frame("second")->top() - r.rootFrame().top(), 40);
}

TEST(StackLayoutTest, ZStackLayersAlignedAndSizedToTheLargest)
{
    const LayoutResult r(
        ZStack(Alignment::bottomTrailing(), { box(100, 60), box(20, 10).tag("badge") }), QSizeF(100, 60));
    EXPECT_EQ(r.rootFrame().size(), QSizeF(100, 60));
    // The ZStack takes the larger layer's 100x60, and the bottom-trailing badge lands at (100-20,
    // 60-10).
    EXPECT_EQ(*r.frame("badge"), QRectF(80, 50, 20, 10));
}

TEST(StackLayoutTest, FiveEventLinesAndAMoreLineFitInTheList)
{
    // The shape of a card list: rows with spacing, the footer pushed down by a spacer.
    std::vector<View> rows;
    // Five rows, each tagged "line", so count and frames can find them.
    for (int i = 0; i < 5; ++i)
        rows.push_back(HStack(VAlign::center, 34,
            { Text("9:00").font(body), Circle().fill(Qt::red).frame(26, 26), Text("Event").font(body).lineLimit(1) })
                           .tag("line"));
    // The leading padding of 364 indents the text, which is checked below as 120 + 364.
    rows.push_back(Text("+ 3 more").font(body).padding(Edge::leading, 364).tag("more"));
    // The rule spans the column, so the column is as wide as the card's margins allow.
    const View rule = Rectangle().frame(std::nullopt, 3);
    // The insets are top 100, leading 120, bottom 60, trailing 120. The first line's top of 103 is
    // the 100 top inset plus the 3-point rule, and the footer ends at 1080 - 60.
    const LayoutResult r(
        VStack(HAlign::leading, 0, { rule, VStack(HAlign::leading, 30, rows), Spacer(0), box(100, 30).tag("footer") })
            .padding(EdgeInsets { 100, 120, 60, 120 })
            .frame(1920, 1080),
        QSizeF(1920, 1080));
    ASSERT_EQ(r.count("line"), 5);
    const auto lines = r.frames("line");
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_NEAR(lines[i].top() - lines[i - 1].bottom(), 30, 1e-6);
    EXPECT_NEAR(r.frame("more")->top() - lines.back().bottom(), 30, 1e-6);
    EXPECT_DOUBLE_EQ(lines.front().left(), 120);
    EXPECT_DOUBLE_EQ(lines.front().top(), 103);
    EXPECT_DOUBLE_EQ(r.frame("footer")->bottom(), 1080 - 60);
    ASSERT_EQ(r.textsWithin(*r.frame("more")).size(), 1u);
    EXPECT_EQ(r.textsWithin(*r.frame("more"))[0].text, "+ 3 more");
    EXPECT_NEAR(r.textsWithin(*r.frame("more"))[0].frame.left(), 120 + 364, 1e-6);
}
