#include "platform/ui/dialogs/FileLists.h"

#include <QApplication>
#include <QEvent>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QMimeDatabase>

namespace dlg {

namespace {

class NameOnlyIcons final : public QFileIconProvider {
public:
    QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }

    QIcon icon(const QFileInfo &info) const override {
        if (info.isRoot())
            return icon(Drive);
        if (!info.isFile())
            return icon(info.isDir() ? Folder : File);
        return QIcon::fromTheme(byName(info).iconName(), icon(File));
    }

    // A folder's, a drive's or a link's kind as the toolkit names it (it
    // reads a file only to name a file's); a file's from its name.
    QString type(const QFileInfo &info) const override {
        if (!info.isFile())
            return QFileIconProvider::type(info);
        const QMimeType mime = byName(info);
        return mime.comment().isEmpty() ? mime.name() : mime.comment();
    }

private:
    // Given the bare name, the database cannot look at the file itself.
    static QMimeType byName(const QFileInfo &info) {
        return QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    }
};

class ListsByName final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override {
        // A window is polished as it is first shown, before the events that
        // fill its lists are handled.
        if (event->type() == QEvent::Polish && watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow())
            listFilesByName(watched);
        return false;
    }
};

}  // namespace

QAbstractFileIconProvider *nameOnlyIcons() {
    static NameOnlyIcons icons;
    return &icons;
}

void listFilesByName(QObject *window) {
    for (QFileSystemModel *list : window->findChildren<QFileSystemModel *>())
        if (list->iconProvider() != nameOnlyIcons())
            list->setIconProvider(nameOnlyIcons());
}

void keepFileListsToNames() {
    static bool kept = false;
    if (kept || !qApp)
        return;
    kept = true;
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    qApp->installEventFilter(new ListsByName(qApp));
}

}  // namespace dlg
