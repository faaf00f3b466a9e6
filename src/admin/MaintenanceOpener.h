#pragma once
#include "platform/db/GuardedWrite.h"

namespace admin {

// The admin tool's commands write while no window works on the database,
// as a fresh installation holds its rows: they alone of the tool open a
// maintenance scope, each named from the closed list.
class MaintenanceOpener {
public:
    static db::MaintenanceScope open(db::Maintenance m, std::source_location where = std::source_location::current()) {
        return db::MaintenanceScope(m, where);
    }
};

}  // namespace admin
