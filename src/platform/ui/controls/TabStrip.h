#pragma once
#include <QWidget>

class QTabBar;

// A row of tabs over a framed client area. It holds no pages: the window
// lays its panels over the client area and shows the one of the chosen tab
// in its Click handler. Tabs are counted from 1. Click fires whenever the
// chosen tab changes, by the user or by setSelectedIndex.
class TabStrip : public QWidget {
    Q_OBJECT
public:
    explicit TabStrip(QWidget *parent = nullptr);

    int AddTab(const QString &caption, const QString &key = {});  // gives the new tab's index
    void RemoveTab(int index);
    void ClearTabs();
    int TabCount() const;
    QString TabCaption(int index) const;
    void setTabCaption(int index, const QString &caption);
    QString TabKey(int index) const;
    // The chosen tab (SelectedItem.Index of the original); 0 when none.
    int SelectedIndex() const;
    void setSelectedIndex(int index);
    // The client area below the tabs, in twips from the strip's corner.
    int ClientLeft() const;
    int ClientTop() const;
    int ClientWidth() const;
    int ClientHeight() const;
    QTabBar *tabBar() const { return bar_; }

signals:
    void Click();

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    QTabBar *bar_;
    bool quiet_ = false;
};
