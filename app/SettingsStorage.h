#pragma once

#include <QObject>

// The per-user settings store of the window.
class TJvAppRegistryStorage : public QObject {
    Q_OBJECT
public:
    TJvAppRegistryStorage(const QString& name, QObject* parent) : QObject(parent) {
        setObjectName(name);
    }
};

// Knows what of the window is kept between runs, and when. Inactive until the
// window's first show.
class TJvFormStorage : public QObject {
    Q_OBJECT
public:
    TJvFormStorage(const QString& name, TJvAppRegistryStorage* store, QObject* parent)
        : QObject(parent), store_(store) {
        setObjectName(name);
    }
    bool Active() const { return active_; }
    void SetActive(bool active) { active_ = active; }
    TJvAppRegistryStorage* Store() const { return store_; }

private:
    TJvAppRegistryStorage* store_;
    bool active_ = false;
};
