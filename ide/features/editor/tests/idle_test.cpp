/*
 * Drives IdleSchedule with literal millisecond times and counts what it asks of a fake engine. The
 * tests set the engine's flags, report input through OnMessage where timing matters, then call
 * OnIdle and read the counters.
 */
#include "editorfeature/idle.h"

#include <gtest/gtest.h>

namespace {

using namespace shellapp;

struct Engine {
    bool results = false, queued = true, bound = true;
    int posts = 0, refreshes = 0, rechecks = 0;
    // The callbacks capture this, so the Engine must outlive the schedule; each test declares it
    // first.
    IntelliClient Client() {
        IntelliClient c;
        c.bound = [this] { return bound; };
        c.newResults = [this](bool take) {
            bool r = results;
            // Taking clears the flag, so results are handed over once; a call with take false only
            // looks.
            if (take) results = false;
            return r;
        };
        c.workQueued = [this] { return queued; };
        c.postParseRequest = [this] { ++posts; };
        c.refreshActiveSource = [this] { ++refreshes; };
        c.recheckDocuments = [this] { ++rechecks; };
        return c;
    }
};

EditorSettings Colouring() {
    EditorSettings e;
    e.macroColouring = 1;
    return e;
}

TEST(IdleWork, ParseRequestsWaitForQuietInput) {
    Engine engine;
    IdleSchedule idle(engine.Client());
    idle.OnMessage(false, 1000);  // a key
    idle.OnIdle(1200, Colouring());
    EXPECT_EQ(engine.posts, 0);
    idle.OnMessage(true, 1300);   // a timer does not restart the wait
    idle.OnIdle(1350, Colouring());
    EXPECT_EQ(engine.posts, 1);
    idle.OnMessage(false, 1400);  // typing faster than 350 ms: no request
    idle.OnIdle(1700, Colouring());
    idle.OnMessage(false, 1700);
    idle.OnIdle(2000, Colouring());
    EXPECT_EQ(engine.posts, 1);
    engine.bound = false;  // an engine that is not bound gets nothing
    // 800 ms after the last key, so only the unbound engine holds the request back.
    idle.OnIdle(2500, Colouring());
    EXPECT_EQ(engine.posts, 1);
}

TEST(IdleWork, ResultsShownAfter150Ms) {
    Engine engine;
    engine.queued = false;
    engine.results = true;
    IdleSchedule idle(engine.Client());
    idle.OnMessage(false, 0);
    // True at 100 ms: results are still waiting, though too early to show.
    EXPECT_TRUE(idle.OnIdle(100, Colouring()));
    EXPECT_EQ(engine.refreshes, 0);
    idle.OnIdle(160, Colouring());
    EXPECT_EQ(engine.refreshes, 1);
    EXPECT_FALSE(engine.results);
    EXPECT_FALSE(idle.OnIdle(400, Colouring()));  // nothing new, nothing queued
}

TEST(IdleWork, NothingWithoutColouringAndDocumentsRechecked) {
    Engine engine;
    IdleSchedule idle(engine.Client());
    EditorSettings plain;  // no colouring, underlining disabled
    // The recheck runs even with colouring and underlining off, and clears this flag.
    idle.m_bRecheckDocuments = true;
    EXPECT_FALSE(idle.OnIdle(10000, plain));
    EXPECT_EQ(engine.posts, 0);
    EXPECT_EQ(engine.rechecks, 1);
    EXPECT_FALSE(idle.m_bRecheckDocuments);
    // Underlining alone is enough for a parse request.
    plain.disableUnderline = 0;
    idle.OnIdle(20000, plain);
    EXPECT_EQ(engine.posts, 1);
}

} // namespace
