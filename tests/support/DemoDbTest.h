// A database filled once per suite with the demo institution, and what the
// privilege groups of its posts enable.
#pragma once
#include "admin/Demo.h"
#include "core/MenuPrivileges.h"
#include "support/TestDb.h"

#include <QTextStream>
#include <initializer_list>
#include <map>

namespace test {

class DemoDbTest : public DbTest {
protected:
    static void SetUpTestSuite() {
        DbTest::SetUpTestSuite();
        QString said;
        QTextStream out(&said);
        admin::demo::fill(db(), out);
    }

    // Whether the groups granted to the post enable every one of the menu
    // controls, for its holder.
    static bool postEnables(const QString &post, std::initializer_list<QString> controls) {
        std::map<QString, bool> enabled;
        const QString holder =
            db().scalar(QStringLiteral("SELECT 工号 FROM 岗位信息new WHERE 岗位代号 = ?"), {post}).toString();
        for (const core::privileges::MenuGrant &g : core::privileges::readMenuGrants(holder, post))
            enabled[g.formName] = g.popedom;
        for (const QString &control : controls)
            if (!enabled[control])
                return false;
        return true;
    }
};

}  // namespace test
