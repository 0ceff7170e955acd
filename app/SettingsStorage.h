#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <vector>

// The per-user settings store of the window.
class TJvAppRegistryStorage : public QObject {
    Q_OBJECT
public:
    TJvAppRegistryStorage(const QString& name, QObject* parent) : QObject(parent) {
        setObjectName(name);
    }
};

// Knows what of the window is kept between runs, and when. Inactive until the
// window's first show. Its stored values are reached by index, in the order they
// were added.
class TJvFormStorage : public QObject {
    Q_OBJECT
public:
    enum class Kind { Text, Truth };

    TJvFormStorage(const QString& name, TJvAppRegistryStorage* store, QObject* parent)
        : QObject(parent), store_(store) {
        setObjectName(name);
    }
    bool Active() const { return active_; }
    void SetActive(bool active) { active_ = active; }
    TJvAppRegistryStorage* Store() const { return store_; }

    void AddStoredValue(const QString& name, Kind kind, const QVariant& defaultValue) {
        values_.push_back({name, kind, defaultValue});
    }
    int StoredValueCount() const { return static_cast<int>(values_.size()); }
    QString StoredValueName(int index) const { return values_.at(Slot(index)).name; }
    Kind StoredValueKind(int index) const { return values_.at(Slot(index)).kind; }
    QVariant StoredValue(int index) const { return values_.at(Slot(index)).value; }
    void SetStoredValue(int index, const QVariant& value) { values_.at(Slot(index)).value = value; }
    QString StoredText(int index) const { return StoredValue(index).toString(); }
    bool StoredTruth(int index) const { return StoredValue(index).toBool(); }

private:
    struct Value {
        QString name;
        Kind kind;
        QVariant value;
    };
    static size_t Slot(int index) { return static_cast<size_t>(index); }

    TJvAppRegistryStorage* store_;
    bool active_ = false;
    std::vector<Value> values_;
};
