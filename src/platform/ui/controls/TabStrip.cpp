/*
 * Places a QTabBar above a frame it paints itself and reports the area inside that frame in twips.
 * Public indices count from 1 while QTabBar counts from 0, so the methods shift by one in both
 * directions. quiet_ holds Click back while tabs are added or removed, since those can change the
 * current tab too.
 */
#include "platform/ui/controls/TabStrip.h"

#include "platform/ui/forms/Form.h"

#include <QPainter>
#include <QScopedValueRollback>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>

TabStrip::TabStrip(QWidget *parent) : QWidget(parent) {
    bar_ = new QTabBar(this);
    bar_->setDrawBase(false);
    bar_->setExpanding(false);
    connect(bar_, &QTabBar::currentChanged, this, [this](int) {
        if (!quiet_)
            emit Click();
    });
}

int TabStrip::AddTab(const QString &caption, const QString &key) {
    QScopedValueRollback guard(quiet_, true);
    const int i = bar_->addTab(caption);
    bar_->setTabData(i, key);
    bar_->resize(bar_->sizeHint().width(), bar_->sizeHint().height());
    update();
    return i + 1;
}

void TabStrip::RemoveTab(int index) {
    QScopedValueRollback guard(quiet_, true);
    bar_->removeTab(index - 1);
}

void TabStrip::ClearTabs() {
    QScopedValueRollback guard(quiet_, true);
    while (bar_->count())
        bar_->removeTab(0);
}

int TabStrip::TabCount() const { return bar_->count(); }
QString TabStrip::TabCaption(int index) const { return bar_->tabText(index - 1); }
void TabStrip::setTabCaption(int index, const QString &caption) { bar_->setTabText(index - 1, caption); }
QString TabStrip::TabKey(int index) const { return bar_->tabData(index - 1).toString(); }
// With no tab chosen currentIndex is -1, which gives 0.
int TabStrip::SelectedIndex() const { return bar_->currentIndex() + 1; }
void TabStrip::setSelectedIndex(int index) {
    if (index >= 1 && index <= bar_->count())
        bar_->setCurrentIndex(index - 1);
}

// The client area keeps 2 pixels from each frame side: a 300 by 200 strip with a 24-pixel bar
// gives 296 by 172 starting at 2, 26, before conversion to twips.
int TabStrip::ClientLeft() const { return toTwips(2); }
int TabStrip::ClientTop() const { return toTwips(bar_->sizeHint().height() + 2); }
int TabStrip::ClientWidth() const { return toTwips(std::max(0, width() - 4)); }
int TabStrip::ClientHeight() const { return toTwips(std::max(0, height() - bar_->sizeHint().height() - 4)); }

void TabStrip::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    bar_->setGeometry(0, 0, std::min(width(), bar_->sizeHint().width()), bar_->sizeHint().height());
}

void TabStrip::paintEvent(QPaintEvent *) {
    QPainter p(this);
    QStyleOptionTabWidgetFrame opt;
    opt.initFrom(this);
    // Starting one pixel above the bar's lower edge lets the tabs overlap the frame's top line.
    opt.rect = rect().adjusted(0, bar_->sizeHint().height() - 1, 0, 0);
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &opt, &p, this);
}
