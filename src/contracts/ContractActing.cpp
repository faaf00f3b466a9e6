#include "contracts/ContractActing.h"

namespace contracts {

core::Acting actWithAnyOf(const db::Db &db, const core::ActingUser &user, std::initializer_list<core::Right> rights) {
    std::optional<core::Acting> first;
    for (const core::Right &right : rights) {
        core::Acting acting = core::actAs(db, user, right);
        if (acting)
            return acting;
        if (!first)
            first = std::move(acting);
    }
    return first ? *first : core::Acting{db::WriteResult::refused(QStringLiteral("没有可以办理的权限")), {}};
}

core::Acting actOnRegisterContract(const db::Db &db, const core::ActingUser &user, const HeldContract &held) {
    core::Acting acting = core::actAs(db, user, kRegisterRight);
    if (!acting)
        return acting;
    if (auto refusal = core::reachRefusal(db, acting.actor, held.stored.value(QStringLiteral("对应部门")).toString(),
                                          kEveryDepartmentRight))
        return {std::move(refusal), {}};
    return acting;
}

}  // namespace contracts
