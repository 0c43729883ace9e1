// Where the centring rule puts a window's outer frame.
#include "forms/FrameCentering.h"

#include <gtest/gtest.h>

namespace {

TEST(FrameCentering, HalvesTruncatedAndNeverLeftOrAboveTheDesktop) {
    const struct {
        QSize frame;
        QRect screen, desktop;
        QPoint expected;
    } cases[] = {
        // 1024 - 557 = 467: the half is truncated.
        {{557, 348}, {0, 0, 1024, 768}, {0, 0, 1024, 768}, {233, 210}},
        {{556, 347}, {0, 0, 1024, 768}, {0, 0, 1024, 768}, {234, 210}},
        // Larger than the screen: at the desktop's top-left corner, not beyond it.
        {{900, 900}, {0, 0, 800, 600}, {0, 0, 800, 600}, {0, 0}},
        // The primary screen right of a second one: centred on the primary screen.
        {{557, 348}, {1280, 0, 1024, 768}, {0, 0, 2304, 1024}, {1513, 210}},
        // A desktop reaching left of the primary screen: a large window may start there
        // (truncation toward zero, then the desktop's edge).
        {{1201, 500}, {0, 0, 1024, 768}, {-1280, 0, 2304, 768}, {-88, 134}},
        {{1201, 900}, {0, 0, 1024, 768}, {-50, 0, 1074, 768}, {-50, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CenteredFramePosition(c.frame, c.screen, c.desktop), c.expected)
            << c.frame.width() << "x" << c.frame.height();
    }
}

}  // namespace
