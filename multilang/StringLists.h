#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// A list of text lines that a component publishes as a class-valued property
// (a memo's lines, a combo box's items). The form translation reaches the lines
// through this interface, one at a time, and tells the kinds of list apart by
// class name.
class TStrings : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual int Count() const = 0;
    virtual QString Strings(int index) const = 0;
    virtual void Put(int index, const QString& text) = 0;
};

// A free-standing list of lines.
class TStringList : public TStrings {
    Q_OBJECT
public:
    explicit TStringList(QStringList lines = {}, QObject* parent = nullptr)
        : TStrings(parent), lines_(std::move(lines)) {}
    int Count() const override { return static_cast<int>(lines_.size()); }
    QString Strings(int index) const override { return lines_.at(index); }
    void Put(int index, const QString& text) override { lines_[index] = text; }
    const QStringList& Lines() const { return lines_; }

private:
    QStringList lines_;
};
