/*
 * Makes a folder refuse writes for the length of a scope, and records what a folder holds so that
 * two states can be compared. The guard only sets permission bits, so BlocksWrites tries a real
 * file. Snapshot walks the tree and passes regular files to Digest, which hashes all but the very
 * large ones.
 */
#include "FaultSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>

namespace {

constexpr QFileDevice::Permissions kReadAndEnter = QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                   QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                                   QFileDevice::ReadOther | QFileDevice::ExeOther;

} // namespace

ReadOnlyFolder::ReadOnlyFolder(const QString& folder) : folder_(folder) {
    QFile::setPermissions(folder_, kReadAndEnter);
}

ReadOnlyFolder::~ReadOnlyFolder() {
    // Sets a fixed mode, 0755 on POSIX, not the one the folder had before.
    QFile::setPermissions(folder_, kReadAndEnter | QFileDevice::WriteOwner);
}

bool ReadOnlyFolder::BlocksWrites() const {
    QFile probe(QDir(folder_).filePath(QStringLiteral(".write-probe")));
    // NewOnly fails on an existing name, so the probe never truncates a file.
    if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return true;
    probe.close();
    probe.remove();
    return false;
}

QStringList NamesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

namespace {

// Files larger than this are told by size and time, not read through: a hole
// of a gigabyte would cost seconds per look.
constexpr qint64 kLargestDigested = 64 * 1024 * 1024;

QByteArray Digest(const QString& path) {
    const QFileInfo info(path);
    // A file of exactly 64 MiB is still hashed; one of 1 GiB gives "1073741824 bytes, modified
    // ...".
    if (info.size() > kLargestDigested)
        return QByteArray::number(info.size()) + " bytes, modified " +
               info.lastModified().toString(Qt::ISODateWithMs).toUtf8();
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return "unreadable";
    return hash.result().toHex();
}

} // namespace

std::map<QString, QByteArray> Snapshot(const QString& folder) {
    std::map<QString, QByteArray> entries;
    // System is needed to list pipes, sockets, devices and broken links on Unix.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        QByteArray& what = entries[entry.filePath()];
        // Links come first, because isDir and isFile answer for the link's target.
        if (entry.isSymLink())
            what = "link to " + entry.symLinkTarget().toUtf8();
        else if (entry.isDir())
            what = "folder";
        else if (entry.isFile()) // never opened otherwise: a pipe would block
            what = Digest(entry.filePath());
        else
            what = "other";
    }
    return entries;
}
