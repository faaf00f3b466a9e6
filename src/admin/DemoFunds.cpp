#include "admin/Demo.h"

namespace admin::demo {

void fillFunds(const db::Db &db, QTextStream &out) {
    (void)db;
    (void)out;
}

}  // namespace admin::demo
