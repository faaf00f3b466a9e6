#pragma once
// Counts the events a grid fires when its current cell or selection moves,
// for checks that filling or painting cells tells the window nothing.
#include "platform/ui/controls/FlexGrid.h"

#include <QObject>

namespace test {

class CellEventCount {
public:
    explicit CellEventCount(FlexGrid &grid) {
        for (auto signal : {&FlexGrid::RowColChange, &FlexGrid::SelChange, &FlexGrid::EnterCell, &FlexGrid::LeaveCell})
            QObject::connect(&grid, signal, [this] { ++count_; });
    }
    CellEventCount(const CellEventCount &) = delete;
    CellEventCount &operator=(const CellEventCount &) = delete;

    int count() const { return count_; }

private:
    int count_ = 0;
};

}  // namespace test
