/*
 * Checks that a critical section lets its holder enter again and keeps other threads out until
 * each guard is gone.
 */
#include "platform/os/QORCriticalSection.h"

#include <gtest/gtest.h>

#include <future>

namespace {

// Probes from a new thread, since the holder itself may enter again; on success it leaves at once,
// holding nothing.
bool OtherThreadGetsIn(TQORCriticalSection& section) {
    return std::async(std::launch::async,
                      [&] {
                          if (!section.TryEnter()) return false;
                          section.Leave();
                          return true;
                      })
        .get();
}

TEST(CriticalSectionTest, ReentersAndExcludesOtherThreadsUntilLeftAsOftenAsEntered) {
    TQORCriticalSection section;
    {
        TQORCriticalSectionGuard outer(section);
        {
            TQORCriticalSectionGuard inner(section); // the holder may enter again
            EXPECT_FALSE(OtherThreadGetsIn(section));
        }
        EXPECT_FALSE(OtherThreadGetsIn(section));
    }
    EXPECT_TRUE(OtherThreadGetsIn(section));
}

} // namespace
