/*
 * Gives the ten named values of a logon a second access by position, so that lists in command-line
 * order can be copied in and out. fieldOf holds the one mapping that field, setFields and fields
 * share.
 */
#include "core/LogonContext.h"

namespace core {

namespace {
// One template serves both the const and the non-const field(). The default label stands for index
// 9, and the loops below keep to 0 to 9.
template <class Ctx>
auto &fieldOf(Ctx &c, int i) {
    switch (i) {
    case 0: return c.LogonUserId;
    case 1: return c.LogonUserName;
    case 2: return c.LogonDeptCode;
    case 3: return c.LogonDeptName;
    case 4: return c.LogonPostCode;
    case 5: return c.LogonPostName;
    case 6: return c.LogonDeptCategoryCode;
    case 7: return c.LogonDeptCategoryName;
    case 8: return c.LogonPostCategoryCode;
    default: return c.LogonPostCategoryName;
    }
}
}  // namespace

QString &LogonContext::field(int i) { return fieldOf(*this, i); }
const QString &LogonContext::field(int i) const { return fieldOf(*this, i); }

void LogonContext::setFields(const QStringList &values) {
    for (int i = 0; i < kFieldCount; ++i)
        field(i) = i < values.size() ? values[i] : QString();
}

QStringList LogonContext::fields() const {
    QStringList out;
    for (int i = 0; i < kFieldCount; ++i)
        out << field(i);
    return out;
}

void LogonContext::clear() { *this = LogonContext(); }

LogonContext &logon() {
    static LogonContext ctx;
    return ctx;
}

}  // namespace core
