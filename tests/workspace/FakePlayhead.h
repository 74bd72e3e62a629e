#pragma once
// A playhead that stands where the test puts it and records the seeks asked of it.
#include "workspace/Playhead.h"

#include <vector>

namespace dorvik::workspace_test {

class FakePlayhead : public Playhead {
public:
    double currentTime() const override { return now; }
    double duration() const override { return length; }
    double fps() const override { return rate; }
    void seek(double seconds) override { seeks.push_back(seconds); }

    double now = 0;
    double length = 10;
    double rate = 25;
    std::vector<double> seeks;
};

}  // namespace dorvik::workspace_test
