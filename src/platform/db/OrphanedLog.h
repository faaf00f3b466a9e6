#pragma once
#include <QString>

// The second line behind DatabaseFiles.h. Should anything in the process
// still drop SQLite's locks on a database file, another workstation that
// closes its connection finds the file unused, copies the write-ahead log
// into it and deletes the log and its index: this process keeps both open,
// unlinked, and what it then saves goes into them, seen by no one and gone
// when the program ends.
namespace db {

class Db;

// What the user is told when a save meets such a log; %1 is the log's path.
inline const QString kOrphanedLogMessage = QStringLiteral(
    "其他程序删除了本工作站正在使用的数据库日志文件（%1），此后写入的内容其他工作站看不到，程序结束时也会丢失。"
    "本次保存没有写入。已重新连接数据库，请重新保存。");

// Before a write transaction begins on a SQLite connection: when the process
// holds the log or the log's index of that connection's file unlinked, every
// connection of the process on that file is closed and opened again (so that
// SQLite lets go of both and opens the file's live ones) and a DbError with
// kOrphanedLogMessage is thrown: nothing is written. Nothing on PostgreSQL
// or on a connection in a file's other journal modes.
void refuseWritesIntoOrphanedLog(const Db &db);

}  // namespace db
