/*
 * Settles whether a user may act: core::actAs resolves the right, and for a held contract the
 * department's reach is checked as well, so callers test the returned Acting before they write.
 */
#include "contracts/ContractActing.h"

namespace contracts {

core::Acting actWithAnyOf(const db::Db &db, const core::ActingUser &user, std::initializer_list<core::Right> rights) {
    std::optional<core::Acting> first;
    for (const core::Right &right : rights) {
        core::Acting acting = core::actAs(db, user, right);
        if (acting)
            return acting;
        // Keeps the refusal of the first right only; a later right that is granted still wins.
        if (!first)
            first.emplace(std::move(acting));
    }
    if (!first)
        throw db::DbError(-1, QStringLiteral("办理没有指明所需的权限"));
    return *first;
}

core::Acting actOnContract(const db::Db &db, const core::ActingUser &user, const core::Right &right,
                           const HeldContract &held) {
    core::Acting acting = core::actAs(db, user, right);
    if (!acting)
        return acting;
    // Needs the actor of a granted right, so it comes second; a refusal here overrides that grant.
    if (auto refusal = core::reachRefusal(db, acting.actor, held.stored.value(QStringLiteral("对应部门")).toString(),
                                          kEveryDepartmentRight))
        acting.refusal = std::move(refusal);
    return acting;
}

core::Acting actOnRegisterContract(const db::Db &db, const core::ActingUser &user, const HeldContract &held) {
    return actOnContract(db, user, kRegisterRight, held);
}

}  // namespace contracts
