#pragma once

#include "StringLists.h"

#include <QObject>

// Components that the window does not have, to show what the form translation
// leaves alone.

// A list of lines whose class is not one of the translated kinds.
class TListBoxStrings : public TStringList {
    Q_OBJECT
public:
    using TStringList::TStringList;
};

class TListBox : public QObject {
    Q_OBJECT
    Q_PROPERTY(TStrings* Items READ Items)
public:
    TListBox(const QString& name, const QStringList& items, QObject* parent)
        : QObject(parent), items_(new TListBoxStrings(items, this)) {
        setObjectName(name);
    }
    TStrings* Items() const { return items_; }

private:
    TStrings* items_;
};

// Property names that differ from the listed ones in letter case only, a listed
// name of another kind, and a free-standing string list.
class TOddComponent : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString caption READ Caption WRITE SetCaption)
    Q_PROPERTY(int Hint READ Hint)
    Q_PROPERTY(TStrings* LINES READ Lines)
public:
    TOddComponent(const QString& name, const QString& caption, const QStringList& lines,
                  QObject* parent)
        : QObject(parent), caption_(caption), lines_(new TStringList(lines, this)) {
        setObjectName(name);
    }
    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption) { caption_ = caption; }
    int Hint() const { return 42; }
    TStringList* Lines() const { return lines_; }

private:
    QString caption_;
    TStringList* lines_;
};
