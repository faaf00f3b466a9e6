#pragma once
#include <QString>
#include <optional>
#include <vector>

namespace db {
class Db;
}
namespace core {
struct LogonContext;
}

// What the privilege groups of a post say about the main window's menu
// controls. Menu gating is a convenience: checks that protect data are in
// the statements of the windows themselves.
namespace core::privileges {

// One row of a granted privilege group: the menu control it names and
// whether that control is enabled.
struct MenuGrant {
    QString formName;
    bool popedom = false;
    bool operator==(const MenuGrant &) const = default;
};

// The rows of every group granted (授权 = 1) to the post, false before true,
// so that applying them in order leaves enabled what any group enables;
// none while the user does not stand at the post now (he has left, the post
// or its department has ended, it has gone to another). The superuser's
// menus are not read here: his log-in's own flag opens them all. Throws db::DbError when the statement fails
// or a row has no FormName or Popedom; then nothing has been returned to
// apply.
std::vector<MenuGrant> readMenuGrants(const QString &userId, const QString &postCode);

// Whether the user may do what the menu control offers, for the data
// functions whose right is that control's (the menu only hides what they
// check again): while he holds the post he logged in under and a group
// granted to that post enables the control. A context naming the superuser
// is no one's here (he holds no post); his writes check his ActingUser.
bool mayUse(const db::Db &db, const LogonContext &who, const QString &controlName);
// The same for a user acting at a post (in `deptCode`, when given), with
// the reason and what to do when he may not: he does not stand at the post
// now (he left, it or its department ended, it is another's), or no group
// granted to it enables the control (`caption`, the menu item's text, names
// it).
std::optional<QString> rightRefusal(const db::Db &db, const QString &userId, const QString &postCode,
                                    const QString &controlName, const QString &caption, const QString &deptCode = {});

// Controls that stay enabled whatever the groups say: the 关于 menu with the
// about and contact items (and the names of the log-out and exit items that
// other menus of the family carry).
bool isAlwaysEnabled(const QString &controlName);

}  // namespace core::privileges
