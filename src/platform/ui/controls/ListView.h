#pragma once
#include "platform/ui/controls/ItemTreeWidget.h"
#include "platform/ui/controls/OleColor.h"

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

class ListView;

enum : int { lvwColumnLeft = 0, lvwColumnRight = 1, lvwColumnCenter = 2 };
enum : int { lvwIcon = 0, lvwSmallIcon = 1, lvwList = 2, lvwReport = 3 };

// One column heading of a ListView in report view; Index is 1-based.
class ColumnHeader {
public:
    int Index() const { return index_ + 1; }
    QString Key() const { return key_; }
    QString Text() const;
    void setText(const QString &t);
    int Width() const;  // twips
    void setWidth(int twips);
    int Alignment() const { return alignment_; }
    void setAlignment(int a);
    QString Tag;

private:
    friend class ColumnHeaderCollection;
    ColumnHeader(ListView *v, int index, QString key) : view_(v), index_(index), key_(std::move(key)) {}
    ListView *view_;
    int index_;
    QString key_;
    int alignment_ = lvwColumnLeft;
};

class ColumnHeaderCollection {
public:
    explicit ColumnHeaderCollection(ListView *v) : view_(v) {}
    // index: 1-based position, or -1 for the end (only the end is supported
    // besides the next free position).
    ColumnHeader *Add(int index = -1, const QString &key = {}, const QString &text = {}, int widthTw = -1,
                      int alignment = lvwColumnLeft);
    int Count() const { return int(headers_.size()); }
    ColumnHeader *Item(int index) const;  // 1-based
    ColumnHeader *Item(const QString &key) const;
    void Clear();

private:
    ListView *view_;
    std::vector<std::unique_ptr<ColumnHeader>> headers_;
};

// One row of a ListView: Text is column 1, SubItems(i) column i + 1.
class ListItem {
public:
    QString Key() const { return key_; }
    int Index() const;  // 1-based, as shown now
    QString Text() const { return item_->text(0); }
    void setText(const QString &t) { item_->setText(0, t); }
    QString SubItems(int i) const { return item_->text(i); }
    void setSubItems(int i, const QString &t);
    bool Checked() const { return item_->checkState(0) == Qt::Checked; }
    void setChecked(bool on);
    bool Selected() const { return item_->isSelected(); }
    void setSelected(bool on);
    OleColorValue ForeColor() const { return fore_; }
    void setForeColor(OleColorValue c);
    bool Bold() const { return item_->font(0).bold(); }
    void setBold(bool on);
    void EnsureVisible();
    QString Tag;
    QTreeWidgetItem *item() const { return item_; }

private:
    friend class ListItemCollection;
    friend class ListView;
    ListItem(ListView *v, QTreeWidgetItem *item, QString key) : view_(v), item_(item), key_(std::move(key)) {}
    ListView *view_;
    QTreeWidgetItem *item_;
    QString key_;
    OleColorValue fore_ = vbWindowText;
    bool checked_ = false;
};

// Add returns nullptr and adds nothing for a key already in the list.
class ListItemCollection {
public:
    explicit ListItemCollection(ListView *v) : view_(v) {}
    // index: 1-based insert position, -1 for the end.
    ListItem *Add(int index = -1, const QString &key = {}, const QString &text = {});
    ListItem *Add(const QString &text) { return Add(-1, QString(), text); }
    int Count() const;
    ListItem *Item(int index) const;  // 1-based
    ListItem *Item(const QString &key) const;
    ListItem *operator()(int index) const { return Item(index); }
    void Remove(int index);
    void Remove(const QString &key);
    void Clear();

private:
    friend class ListView;
    void removeItem(ListItem *li);
    ListView *view_;
    std::vector<std::unique_ptr<ListItem>> items_;
    // Items by key, so that adding thousands of keyed items stays linear.
    QHash<QString, ListItem *> byKey_;
};

// The list in report view: column headings and rows with sub-items.
class ListView : public ItemTreeWidget {
    Q_OBJECT
public:
    explicit ListView(QWidget *parent = nullptr);
    ~ListView() override;

    ColumnHeaderCollection &ColumnHeaders() { return headers_; }
    ListItemCollection &ListItems() { return items_; }

    ListItem *SelectedItem() const;
    void setSelectedItem(ListItem *li);
    bool Checkboxes() const { return checkboxes_; }
    void setCheckboxes(bool on);
    bool FullRowSelect() const { return fullRowSelect_; }
    void setFullRowSelect(bool on);
    bool GridLines() const { return gridLines_; }
    void setGridLines(bool on);
    bool MultiSelect() const { return selectionMode() == QAbstractItemView::ExtendedSelection; }
    void setMultiSelect(bool on);
    bool HideColumnHeaders() const { return isHeaderHidden(); }
    void setHideColumnHeaders(bool on) { setHeaderHidden(on); }
    int View() const { return lvwReport; }  // report view is the only one

    static ListItem *listItemOf(const QTreeWidgetItem *item);

signals:
    void ItemClick(ListItem *item);
    void ItemCheck(ListItem *item);
    void ColumnClick(ColumnHeader *header);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void currentItemMovedByKey(QTreeWidgetItem *item) override;

private:
    friend class ListItemCollection;
    friend class ListItem;
    friend class ColumnHeaderCollection;
    void prepareItem(QTreeWidgetItem *item);
    ColumnHeaderCollection headers_;
    ListItemCollection items_;
    bool checkboxes_ = false, fullRowSelect_ = false, gridLines_ = false;
    bool settingCheck_ = false;
};
