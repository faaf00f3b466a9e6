#pragma once
#include "platform/db/GuardedWrite.h"

namespace test {

// What the check of held rows did as the test program started, before its
// main set it from the environment: what any program that says nothing
// gets from the library.
db::WriteGuard heldRowsGuardAtStart();

}  // namespace test
