#pragma once

#include <utility>

#include "model/app_state.h"
#include "model/clock.h"

namespace nimbrel {

// A ShellFixture (or a fixture built on one) whose state runs on a clock the test moves. It starts
// the state itself: what the fixture's own SetUp would change is left as the shell starts it.
template <typename Fixture>
class OnClock : public Fixture {
  protected:
    void SetUp() override {
        AppStateServices s = this->services();
        s.clock = &clock_;
        this->start(std::move(s));
    }
    ManualClock clock_;
};

}  // namespace nimbrel
