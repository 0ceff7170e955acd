#include "FaultSupport.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>

namespace {

constexpr QFileDevice::Permissions kReadAndEnter = QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                   QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                                   QFileDevice::ReadOther | QFileDevice::ExeOther;

} // namespace

ReadOnlyFolder::ReadOnlyFolder(const QString& folder) : folder_(folder) {
    QFile::setPermissions(folder_, kReadAndEnter);
}

ReadOnlyFolder::~ReadOnlyFolder() {
    QFile::setPermissions(folder_, kReadAndEnter | QFileDevice::WriteOwner);
}

bool ReadOnlyFolder::BlocksWrites() const {
    QFile probe(QDir(folder_).filePath(QStringLiteral(".write-probe")));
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
