#pragma once
#include "platform/print/GridContent.h"

class FlexGrid;

namespace core {

// What printing and the workbook export need of a result grid on screen:
// every text (fixed rows and columns included), sizes, alignments, merging
// and font.
print::GridContent snapshotOf(const FlexGrid &grid);

}  // namespace core
