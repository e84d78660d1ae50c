// Program-wide services: message boxes, default handling of unhandled errors,
// error suppression, the end of the program, and one pass of message processing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "application.h"
#include "error_handling.h"
#include "exit_guard.h"
#include "message_box.h"
#include "message_box_recorder.h"
#include "message_loop.h"
#include "message_window.h"
#include "platform.h"

namespace {

using namespace velmora::runtime;
using velmora::test::MessageBoxRecorder;
using velmora::test::MessageWindow;

// The text is compared in its escaped form, so the non-ASCII letter must reach the box unchanged;
// type 0 is MB_OK with no icon.
TEST(MessageBox, ShowsTheTextWithOkOnlyCaptionedWithTheApplicationTitle) {
    MessageBoxRecorder boxes;
    setApplicationTitle(L"Project1");
    messageBox(L"Gerätekontext konnte nicht erzeugt werden");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, L"Ger\u00e4tekontext konnte nicht erzeugt werden");
    EXPECT_EQ(boxes.shown[0].caption, L"Project1");
    EXPECT_EQ(boxes.shown[0].type, 0u);  // OK only, no icon
}

TEST(DefaultHandling, ShowsAnUnhandledErrorAndEndsTheProgram) {
    MessageBoxRecorder boxes;
    // Afterwards the exit codes the program ends with are read back through recordedExits.
    velmora::test::expectProgramEnd();
    setApplicationTitle(L"sorvel");
    bool after = false;
    // The throw ends the handler at once; the error is shown under the application title and the
    // program ends with code 1.
    runEventHandler([&] {
        throw RuntimeError::fileNotFound(L"Grayscale.dll");
        after = true;
    });
    EXPECT_FALSE(after);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, L"Run-time error '53':\n\nFile not found: Grayscale.dll");
    EXPECT_EQ(boxes.shown[0].caption, L"sorvel");
    EXPECT_EQ(velmora::test::recordedExits(), std::vector<UINT>{1});
}

TEST(DefaultHandling, CatchesEveryKindOfExceptionAtTheBoundary) {
    MessageBoxRecorder boxes;
    velmora::test::expectProgramEnd();
    // std::bad_alloc maps to error 7; a thrown int, which is no standard exception, gives a
    // message beginning with error 51, checked as a prefix by rfind at position 0.
    runEventHandler([] { throw std::bad_alloc(); });
    runEventHandler([] { throw 42; });
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].text, L"Run-time error '7':\n\nOut of memory");
    EXPECT_EQ(boxes.shown[1].text.rfind(L"Run-time error '51':", 0), 0u);
    // Each unhandled error ends the program once, so two exits are recorded.
    EXPECT_EQ(velmora::test::recordedExits().size(), 2u);
}

TEST(DefaultHandling, AHandlerWithoutErrorsEndsNothing) {
    MessageBoxRecorder boxes;
    int runs = 0;
    runEventHandler([&] { ++runs; });
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(velmora::test::recordedExits().empty());
}

TEST(End, EndsTheProcessAtOnce) {
    velmora::test::expectProgramEnd();
    endProgram();
    EXPECT_EQ(velmora::test::recordedExits(), std::vector<UINT>{0});
}

TEST(ResumeNext, AFailingStatementIsAbandonedAndTheNextOneRuns) {
    std::vector<int> ran;
    // A throw abandons the rest of its own statement, so 99 is never added, and execution goes on
    // with the next one; a statement that only throws adds nothing.
    resumeNext([&] { ran.push_back(1); throw RuntimeError::overflow(); ran.push_back(99); },
               [&] { ran.push_back(2); },
               [&] { throw RuntimeError::subscriptOutOfRange(); },
               [&] { ran.push_back(4); });
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 4}));
}

TEST(DoEvents, DispatchesEveryWaitingMessageAndReturns) {
    int received = 0;
    MessageWindow counter([&] { ++received; });
    for (int i = 0; i < 5; ++i) counter.post();
    doEvents();
    EXPECT_EQ(received, 5);
    MSG left;
    // Looking without removing confirms no WM_APP message was left queued for the window.
    EXPECT_FALSE(PeekMessageW(&left, counter.window, WM_APP, WM_APP, PM_NOREMOVE));
}

TEST(DoEvents, ReturnsEvenWhileNewMessagesKeepArriving) {
    int received = 0;
    bool repost = true;
    MessageWindow counter([&] {
        ++received;
        // Each message posts another, so the queue never empties; doEvents must still return,
        // within two seconds.
        if (repost) PostMessageW(counter.window, WM_APP, 0, 0);
    });
    counter.post();
    const DWORD started = GetTickCount();
    doEvents();
    EXPECT_LT(GetTickCount() - started, 2000u);
    EXPECT_GE(received, 1);
    // Reposting is stopped and the last message drained, so none is left queued for the window.
    repost = false;
    MSG drained;
    while (PeekMessageW(&drained, counter.window, WM_APP, WM_APP, PM_REMOVE)) {
    }
}

}  // namespace
