#pragma once

#include <QByteArray>
#include <QString>

#include <map>

// Takes write permission from a folder for as long as it lives. Whether that
// stops writes depends on the user: root writes anyway.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& folder);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // Whether creating a file in the folder really fails now.
    bool BlocksWrites() const;

private:
    QString folder_;
};

// The names in a folder, files and folders, "." and ".." left out.
QStringList NamesIn(const QString& folder);

// Every entry below a folder by its path, with what it holds: a file's digest,
// a link's target, a folder or another kind by its kind. Two equal snapshots
// mean nothing below the folder changed.
std::map<QString, QByteArray> Snapshot(const QString& folder);
