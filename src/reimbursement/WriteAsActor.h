#pragma once
#include "core/ActingUser.h"
#include "platform/db/Db.h"
#include "platform/db/WriteResult.h"

// The frame of a write that acts: one transaction, the acting user checked
// first inside it (his standing and the window's right, his post held until
// the write ends), then the write with the actor as the archive keeps him;
// only what is done is committed.
namespace reimbursement {

template <class Write>
db::WriteResult writeAsActor(const db::Db &db, const core::ActingUser &user, const core::Right &right, Write write) {
    db::Transaction tx(db);
    const core::Acting acting = core::actAs(db, user, right);
    if (!acting)
        return *acting.refusal;
    const db::WriteResult r = write(acting.actor);
    if (r.isDone())
        tx.commit();
    return r;
}

}  // namespace reimbursement
