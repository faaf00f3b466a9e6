#include "contracts/ContractReferences.h"

#include "masterdata/TableReferences.h"

namespace contracts {

void registerContractReferences() {
    masterdata::registerReference({masterdata::Referred::Subject, QStringLiteral("合同付款记录"),
                                   QStringLiteral("科目代号"), QStringLiteral("合同付款记录"), {}, {}});
    masterdata::registerReference({masterdata::Referred::Subject, QStringLiteral("合同收付款记录"),
                                   QStringLiteral("科目代号"), QStringLiteral("合同收付款记录"), {}, {}});
}

}  // namespace contracts
