#pragma once
#include <QString>
#include <QStringList>

namespace core {

// Who works, and in which post: written once at log-in, read afterwards by
// every window.
struct LogonContext {
    static constexpr int kFieldCount = 10;

    QString LogonUserId;
    QString LogonUserName;
    QString LogonDeptCode;
    QString LogonDeptName;
    QString LogonPostCode;
    QString LogonPostName;
    QString LogonDeptCategoryCode;
    QString LogonDeptCategoryName;
    QString LogonPostCategoryCode;
    QString LogonPostCategoryName;

    // Fields by their position (the order of the command line).
    QString &field(int i);
    const QString &field(int i) const;
    void setFields(const QStringList &values);  // missing values become empty
    QStringList fields() const;
    void clear();
};

// The value of LogonUserId for the built-in superuser, as his log-in fills
// it in (and stamps what he writes). Whether a session is his is his
// log-in's own flag (sessionIsSuperuser), never this number, which an
// employee's 工号 could equal.
inline const QString kSuperuserId = QStringLiteral("超级用户");
// The user name that the superuser types.
inline const QString kSuperuserName = QStringLiteral("admin");

// The one logon context of the run.
LogonContext &logon();

}  // namespace core
