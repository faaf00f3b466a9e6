#pragma once

class QAbstractFileIconProvider;
class QObject;

// Lists of files on screen that read no file. The toolkit's list of a
// folder (its file system model, under every file dialog and under the
// printer dialog's file box) gives each file an icon and a kind that it
// finds by opening the file and reading its first bytes. Opening and closing
// the database file drops the locks SQLite holds on it (DatabaseFiles.h), so
// a dialog shown on the folder of the database would lose this
// workstation's saves. Only the dialogs door uses these; a source check
// keeps every dialog, file list and type sniff of the program inside it.
namespace dlg {

// Icons and kinds by the file's name alone (its ending), a folder's by
// being a folder: nothing is opened.
QAbstractFileIconProvider *nameOnlyIcons();

// Every file list under `window` takes nameOnlyIcons(). Called on a dialog
// the door makes, before it shows.
void listFilesByName(QObject *window);

// Once per process, before the door shows its first dialog: no dialog is
// the desktop's own (which would read the files it lists, beyond reach), and
// every window the toolkit opens by itself (the dialog behind the printer
// dialog's "..." button) lists its files by name as it is first shown,
// before its list is filled.
void keepFileListsToNames();

}  // namespace dlg
