/*
 * Wraps a tab widget so that Click reports the tab left behind, remembered in previous_; setTabs
 * changes the page count without any Click.
 */
#include "platform/ui/controls/SSTab.h"

#include <QScopedValueRollback>

SSTab::SSTab(QWidget *parent) : QTabWidget(parent) {
    connect(this, &QTabWidget::currentChanged, this, [this](int index) {
        const int before = previous_;
        previous_ = index;
        if (!quiet_)
            emit Click(before);
    });
}

void SSTab::setTab(int index) {
    if (index >= 0 && index < count())
        setCurrentIndex(index);
}

void SSTab::setTabs(int n) {
    QScopedValueRollback guard(quiet_, true);
    while (count() < n) {
        auto *page = new QWidget;
        addTab(page, QStringLiteral("Tab %1").arg(count()));
    }
    while (count() > n && n >= 0)
        delete widget(count() - 1);
    previous_ = currentIndex();
}

void SSTab::setTabCaption(int index, const QString &caption) {
    // Naming a tab past the end first creates it: index 4 with two tabs makes five.
    if (index >= count())
        setTabs(index + 1);
    setTabText(index, caption);
}
