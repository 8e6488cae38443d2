// Linked into every test program whose code hands work to the shared worker pools: once the tests
// have run, the program waits a while for what they left running (a review still judging rows, a
// listing still measuring) before it exits, so no worker outlives what it reads.
#include <gtest/gtest.h>

#include <QThreadPool>

#include "model/background.h"

namespace {

class SettledWorkers : public testing::Environment {
    void TearDown() override {
        // Bounded: a worker stuck on a share that stopped answering is left to the exit.
        constexpr int kWaitMs = 10'000;
        nimbrel::Background::userInitiated().waitForDone(kWaitMs);
        nimbrel::Background::utility().waitForDone(kWaitMs);
        QThreadPool::globalInstance()->waitForDone(kWaitMs);
    }
};

[[maybe_unused]] testing::Environment* const settled = testing::AddGlobalTestEnvironment(new SettledWorkers);

}  // namespace
