#include "masterdata/MasterdataWindows.h"

#include "platform/ui/forms/Form.h"

namespace masterdata {
void registerMasterdataWindows() {
}
}  // namespace masterdata
