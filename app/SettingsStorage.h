#pragma once

#include "Platform.h"

#include <QObject>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

// Truth values as the store keeps them: written "TRUE" or "FALSE"; read from
// TRUE, YES, Y or FALSE, NO, N in any letter case, blanks around ignored.
QString TruthWord(bool value);
std::optional<bool> ReadTruthWord(const QString& text);

// Where a settings store lies: by its explicit path, or, with no path, as the
// organisation's per-user store.
struct SettingsLocation {
    QSettings::Format format = QSettings::NativeFormat;
    QString path;
    QString organisation;

    bool operator==(const SettingsLocation&) const = default;
};

// The user's own store: the registry key HKEY_CURRENT_USER\Software\Quindle on
// Windows (named by its path, as the organisation alone would put everything
// under a sub-key "OrganizationDefaults"); elsewhere the per-user config file of
// the organisation "Quindle".
SettingsLocation UserSettingsLocation(Platform platform = kThisPlatform);

std::unique_ptr<QSettings> OpenSettings(const SettingsLocation& location);

// Where the window keeps its settings: the user's own store, or the store that
// tests named for themselves. On Windows that store is the registry, which the
// tests' settings folder does not move, so each test names a key of its own.
SettingsLocation WindowSettingsLocation();
void SetWindowSettingsLocationForTests(const SettingsLocation& location);

// The per-user settings store of the window, at WindowSettingsLocation. Entries
// are addressed by paths of groups and a key, "FMain/User/Name0". A read gives
// nothing for an entry that is missing or cannot be read as the kind asked for.
class TJvAppRegistryStorage : public QObject {
    Q_OBJECT
public:
    TJvAppRegistryStorage(const QString& name, QObject* parent);
    ~TJvAppRegistryStorage() override;

    // Keeps the settings in the given file instead of the user's own store;
    // empty text goes back to the user's store. Lets tests use a temporary file.
    void SetFileName(const QString& path);

    std::optional<QString> ReadString(const QString& path);
    std::optional<int> ReadInteger(const QString& path);
    std::optional<bool> ReadBoolean(const QString& path);
    void WriteString(const QString& path, const QString& value);
    void WriteInteger(const QString& path, int value);
    void WriteBoolean(const QString& path, bool value);

    // Writes what was written out to the store; throws when the store cannot
    // be written.
    void Flush();
    // Lets go of the store without writing; the next read or write opens it again.
    void Close();

private:
    QSettings& Settings();

    SettingsLocation location_ = WindowSettingsLocation();
    std::unique_ptr<QSettings> settings_;
};

// Knows what of the window is kept between runs, and when: the window's left and
// top edges, stored properties of its components, and stored values that the
// program fills itself. Inactive until the window's first show; nothing is
// restored or saved while inactive, and nothing is saved in a run that did not
// restore.
//
// Layout in the store, under the group named after the window ("FMain"):
//   Left, Top                     the window position, integers
//   User/<component>.<property>   each stored property, e.g. "User/CBSeperator.ItemIndex"
//   User/<value name>             each stored value, e.g. "User/Name0", "User/Enabled0"
class TJvFormStorage : public QObject {
    Q_OBJECT
public:
    enum class Kind { Text, Truth, Integer };

    // How a stored property is read from and applied to its component. Apply
    // leaves the component as it is when the value does not fit it.
    struct PropertyAccess {
        std::function<QVariant()> read;
        std::function<void(const QVariant&)> apply;
    };

    // The parent is the window whose position and components are kept.
    TJvFormStorage(const QString& name, TJvAppRegistryStorage* store, QWidget* parent);

    void SetActive(bool active) { active_ = active; }

    void AddStoredProperty(const QString& entry, Kind kind, PropertyAccess access);

    // Stored values are reached by index, in the order they were added.
    void AddStoredValue(const QString& name, Kind kind, const QVariant& defaultValue) {
        values_.push_back({name, kind, defaultValue});
    }
    int StoredValueCount() const { return static_cast<int>(values_.size()); }
    QVariant StoredValue(int index) const { return values_.at(Slot(index)).value; }
    void SetStoredValue(int index, const QVariant& value) { values_.at(Slot(index)).value = value; }
    QString StoredText(int index) const { return StoredValue(index).toString(); }
    bool StoredTruth(int index) const { return StoredValue(index).toBool(); }

    // Reads the position, then the stored properties, then the stored values.
    // Anything missing or unreadable keeps its current value; never throws.
    void RestoreFormPlacement();
    // Writes the position, the stored properties and every stored value by its
    // kind; throws when the store cannot be written.
    void SaveFormPlacement();
    // The save of a window destroyed without one; errors are dropped, as there
    // is no window left to show them.
    void SaveIfNotSaved() noexcept;

private:
    struct Value {
        QString name;
        Kind kind;
        QVariant value;
    };
    struct Property {
        QString entry;
        Kind kind;
        PropertyAccess access;
    };
    static size_t Slot(int index) { return static_cast<size_t>(index); }

    QWidget* Form() const;
    QString Group() const;
    QString UserPath(const QString& name) const;
    std::optional<QVariant> Read(const QString& path, Kind kind);
    void Write(const QString& path, Kind kind, const QVariant& value);
    void RestorePosition();
    void RestoreProperties();
    void RestoreValues();

    TJvAppRegistryStorage* store_;
    bool active_ = false;
    bool restored_ = false;
    bool saved_ = false;
    std::vector<Property> properties_;
    std::vector<Value> values_;
};
