/*
 * Draws text and lines with GDI on four threads at once and compares the resulting pixels. The
 * first test has the threads select one font made before they start; the second makes and deletes
 * a font for each drawing and checks against pictures drawn beforehand on the main thread. In
 * both, results go into one slot per thread and are compared only after the joins.
 */
#include "testing/GdiTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using gdi_test::Canvas;

namespace {

// Painting threads each draw into their own context; they share one font, the stock objects
// and the font engine.
TEST(GdiThreads, ContextsOnSeveralThreadsShareFontsAndStockObjects) {
    HFONT font = CreateFontW(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0,
                             ANTIALIASED_QUALITY, 0, u"Arial");
    constexpr int kThreads = 4;
    constexpr int kRounds = 25;
    // Sized before the threads start, so a thread writes its own element without a lock and no
    // reallocation moves the others' elements.
    std::vector<std::vector<uint32_t>> pictures(kThreads);
    std::vector<LONG> widths(kThreads, -1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                Canvas canvas(80, 30);
                HGDIOBJ oldFont = SelectObject(canvas.Dc(), font);
                // The pen returned here is the one the context started with. Selecting it again
                // later also takes the new pen out of the context, so that the new pen can be
                // deleted.
                HGDIOBJ oldPen = SelectObject(canvas.Dc(), GetStockObject(BLACK_PEN));
                HPEN pen = CreatePen(PS_SOLID, 2, RGB(200, 0, 0));
                SelectObject(canvas.Dc(), pen);
                MoveToEx(canvas.Dc(), 0, 25, nullptr);
                LineTo(canvas.Dc(), 80, 25);
                TextOutW(canvas.Dc(), 2, 2, u"Kreuzung", 8);
                SIZE size{};
                GetTextExtentPoint32W(canvas.Dc(), u"Kreuzung", 8, &size);
                SelectObject(canvas.Dc(), oldPen);
                SelectObject(canvas.Dc(), oldFont);
                DeleteObject(pen);
                widths[t] = size.cx;
                pictures[t] = canvas.Pixels();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Each round overwrites the one before, so the final round of each thread is compared with
    // that of thread 0.
    for (int t = 1; t < kThreads; ++t) {
        EXPECT_EQ(widths[t], widths[0]);
        EXPECT_EQ(pictures[t], pictures[0]);
    }
    EXPECT_GT(widths[0], 0);
    EXPECT_TRUE(DeleteObject(font));
}

// Threads that make a font for every piece of text, at sizes and angles of their own and
// shared, draw what one thread alone draws with the same fonts.
TEST(GdiThreads, FontsMadeForEveryTextDrawAsOnOneThread) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 12;
    const auto draw = [](int round, int thread) {
        Canvas canvas(90, 90);
        // Heights run from -9 to -14: round 5 on thread 3 gives 8 % 6 = 2, so -11. Threads meet
        // the same heights in different rounds, while the angle, in tenths of a degree, belongs to
        // the thread: 0, 45, 90 or 135 degrees.
        const int height = -9 - (round + thread) % 6;
        HFONT font = CreateFontW(height, 0, thread * 450, thread * 450, FW_NORMAL, 0, 0, 0,
                                 ANSI_CHARSET, 0, 0, ANTIALIASED_QUALITY, 0, u"Arial");
        HGDIOBJ old = SelectObject(canvas.Dc(), font);
        SetTextAlign(canvas.Dc(), TA_LEFT | TA_BASELINE);
        TextOutW(canvas.Dc(), 45, 45, u"Weg 12", 6);
        SelectObject(canvas.Dc(), old);
        DeleteObject(font);
        return canvas.Pixels();
    };
    std::vector<std::vector<std::vector<uint32_t>>> alone(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        for (int round = 0; round < kRounds; ++round) {
            alone[t].push_back(draw(round, t));
        }
    }
    std::vector<std::vector<std::vector<uint32_t>>> together(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                together[t].push_back(draw(round, t));
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(together[t], alone[t]) << "thread " << t;
    }
}

} // namespace
