#pragma once
#include <QTabWidget>

// The tabbed container: each tab has a page that holds its controls
// (page(i)). Tabs are counted from 0. Click(previousTab) fires whenever the
// current tab changes, by the user or by setTab.
class SSTab : public QTabWidget {
    Q_OBJECT
public:
    explicit SSTab(QWidget *parent = nullptr);

    int Tab() const { return currentIndex(); }
    void setTab(int index);
    int Tabs() const { return count(); }
    // Adds or removes pages at the end to make n tabs.
    void setTabs(int n);
    QString TabCaption(int index) const { return tabText(index); }
    void setTabCaption(int index, const QString &caption);
    bool TabEnabled(int index) const { return isTabEnabled(index); }
    void setTabEnabled(int index, bool on) { QTabWidget::setTabEnabled(index, on); }
    bool TabVisible(int index) const { return isTabVisible(index); }
    void setTabVisible(int index, bool on) { QTabWidget::setTabVisible(index, on); }
    // The page of a tab, parent of the controls shown on it.
    QWidget *page(int index) const { return widget(index); }

signals:
    void Click(int previousTab);

private:
    int previous_ = -1;
    bool quiet_ = false;
};
