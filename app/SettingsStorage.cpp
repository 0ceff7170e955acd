/*
 * Keeps the window's position, properties of its components and values filled by the program in a
 * QSettings store between runs. TJvFormStorage decides what is kept and under which path, and
 * reads and writes through TJvAppRegistryStorage, which checks the type of an entry and opens the
 * QSettings on first use. A restore has to come before a save has any effect, and both let go of
 * the store at their end. An entry that is missing or unsuitable comes back as nullopt and leaves
 * the current value alone.
 */
#include "SettingsStorage.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

#include <exception>
#include <limits>
#include <stdexcept>

namespace {

// The order matters: TruthWord writes the first word of the list, and the others are only accepted
// when reading.
const QStringList& TrueWords() {
    static const QStringList words{QStringLiteral("TRUE"), QStringLiteral("YES"),
                                   QStringLiteral("Y")};
    return words;
}

const QStringList& FalseWords() {
    static const QStringList words{QStringLiteral("FALSE"), QStringLiteral("NO"),
                                   QStringLiteral("N")};
    return words;
}

bool IsText(const QVariant& value) {
    return value.typeId() == QMetaType::QString;
}

bool IsWholeNumber(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// A window placed where no screen shows any of it could not be reached again.
bool ReachableOnSomeScreen(const QRect& frame) {
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersects(frame))
            return true;
    return false;
}

} // namespace

SettingsLocation UserSettingsLocation(Platform platform) {
    if (platform == Platform::Windows)
        return {QSettings::NativeFormat, QStringLiteral("HKEY_CURRENT_USER\\Software\\Quindle"),
                QString()};
    // Organisation only, no application: the file every earlier version kept.
    return {QSettings::NativeFormat, QString(), QStringLiteral("Quindle")};
}

namespace {
// A storage copies its location when it is created or when SetFileName gets empty text, so a place
// named here later does not move a storage that already exists.
std::optional<SettingsLocation> TestsLocation;
}

SettingsLocation WindowSettingsLocation() {
    return TestsLocation ? *TestsLocation : UserSettingsLocation();
}

void SetWindowSettingsLocationForTests(const SettingsLocation& location) {
    TestsLocation = location;
}

std::unique_ptr<QSettings> OpenSettings(const SettingsLocation& location) {
    if (!location.path.isEmpty())
        return std::make_unique<QSettings>(location.path, location.format);
    return std::make_unique<QSettings>(location.format, QSettings::UserScope, location.organisation,
                                       QString());
}

QString TruthWord(bool value) {
    return value ? TrueWords().first() : FalseWords().first();
}

std::optional<bool> ReadTruthWord(const QString& text) {
    const QString word = text.trimmed();
    if (TrueWords().contains(word, Qt::CaseInsensitive))
        return true;
    if (FalseWords().contains(word, Qt::CaseInsensitive))
        return false;
    return std::nullopt;
}

// ---------------------------------------------------------------------------

TJvAppRegistryStorage::TJvAppRegistryStorage(const QString& name, QObject* parent)
    : QObject(parent) {
    setObjectName(name);
}

TJvAppRegistryStorage::~TJvAppRegistryStorage() = default;

void TJvAppRegistryStorage::SetFileName(const QString& path) {
    // Without the open QSettings the next access opens the new place; entries written before this
    // call stay with the old one.
    settings_.reset();
    location_ = path.isEmpty() ? WindowSettingsLocation()
                               : SettingsLocation{QSettings::IniFormat, path, QString()};
}

QSettings& TJvAppRegistryStorage::Settings() {
    if (!settings_)
        settings_ = OpenSettings(location_);
    return *settings_;
}

std::optional<QString> TJvAppRegistryStorage::ReadString(const QString& path) {
    const QVariant value = Settings().value(path);
    // An entry of another type is refused, not converted: a number kept as a number is no text
    // here.
    if (!IsText(value))
        return std::nullopt;
    return value.toString();
}

std::optional<int> TJvAppRegistryStorage::ReadInteger(const QString& path) {
    const QVariant value = Settings().value(path);
    bool ok = false;
    qlonglong number = 0;
    // An ini file hands numbers back as text, while a registry number arrives as an integer, so
    // both are taken. Any other type leaves ok false and gives nothing.
    if (IsText(value))
        number = value.toString().trimmed().toLongLong(&ok);
    else if (IsWholeNumber(value))
        number = value.toLongLong(&ok);
    // The number is parsed with 64 bits so that one too large is noticed instead of wrapped:
    // 3000000000 parses well but exceeds 2147483647 and gives nothing.
    if (!ok || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(number);
}

// Goes through the text, so 1 or 0 is no truth value, whether stored as a number or as text.
std::optional<bool> TJvAppRegistryStorage::ReadBoolean(const QString& path) {
    const std::optional<QString> text = ReadString(path);
    if (!text)
        return std::nullopt;
    return ReadTruthWord(*text);
}

void TJvAppRegistryStorage::WriteString(const QString& path, const QString& value) {
    Settings().setValue(path, value);
}

void TJvAppRegistryStorage::WriteInteger(const QString& path, int value) {
    Settings().setValue(path, value);
}

void TJvAppRegistryStorage::WriteBoolean(const QString& path, bool value) {
    WriteString(path, TruthWord(value));
}

void TJvAppRegistryStorage::Flush() {
    QSettings& settings = Settings();
    settings.sync();
    // A damaged file is rewritten whole by the sync; only a store that cannot be
    // written has lost what was written.
    const bool failed = settings.status() == QSettings::AccessError;
    // Status and file name have to be taken before the reset, which destroys the object that
    // settings refers to.
    const QString where = settings.fileName();
    settings_.reset();
    if (failed)
        throw std::runtime_error(
            QStringLiteral("Cannot save the settings to %1").arg(where).toStdString());
}

void TJvAppRegistryStorage::Close() {
    settings_.reset();
}

// ---------------------------------------------------------------------------

TJvFormStorage::TJvFormStorage(const QString& name, TJvAppRegistryStorage* store, QWidget* parent)
    : QObject(parent), store_(store) {
    setObjectName(name);
}

void TJvFormStorage::AddStoredProperty(const QString& entry, Kind kind, PropertyAccess access) {
    properties_.push_back({entry, kind, std::move(access)});
}

QWidget* TJvFormStorage::Form() const {
    // The constructor takes a QWidget as parent, which makes the cast valid. The parent must not
    // be null, as Group and the position code use it unchecked.
    return static_cast<QWidget*>(parent());
}

QString TJvFormStorage::Group() const {
    // Read anew at each call: a window renamed between two runs would no longer find its entries.
    return Form()->objectName();
}

QString TJvFormStorage::UserPath(const QString& name) const {
    return Group() + QStringLiteral("/User/") + name;
}

std::optional<QVariant> TJvFormStorage::Read(const QString& path, Kind kind) {
    switch (kind) {
    case Kind::Text:
        // A stored empty text still counts as a value and differs from a missing entry, hence the
        // optional around it.
        if (std::optional<QString> text = store_->ReadString(path))
            return QVariant(*text);
        break;
    case Kind::Truth:
        if (std::optional<bool> truth = store_->ReadBoolean(path))
            return QVariant(*truth);
        break;
    case Kind::Integer:
        if (std::optional<int> number = store_->ReadInteger(path))
            return QVariant(*number);
        break;
    }
    return std::nullopt;
}

void TJvFormStorage::Write(const QString& path, Kind kind, const QVariant& value) {
    switch (kind) {
    case Kind::Text:
        store_->WriteString(path, value.toString());
        break;
    case Kind::Truth:
        store_->WriteBoolean(path, value.toBool());
        break;
    case Kind::Integer:
        store_->WriteInteger(path, value.toInt());
        break;
    }
}

void TJvFormStorage::RestoreFormPlacement() {
    if (!active_)
        return;
    RestorePosition();
    RestoreProperties();
    RestoreValues();
    store_->Close();
    // Set even when the store held nothing, so that the first run can save. Until then
    // SaveFormPlacement writes nothing, and the defaults of a window that was never shown cannot
    // replace the stored entries.
    restored_ = true;
}

void TJvFormStorage::RestorePosition() {
    const std::optional<int> left = store_->ReadInteger(Group() + QStringLiteral("/Left"));
    const std::optional<int> top = store_->ReadInteger(Group() + QStringLiteral("/Top"));
    // One edge alone is no position; the window then stays where it is.
    if (!left || !top)
        return;
    const QPoint place(*left, *top);
    // Only the place is stored, so the test uses the window's present size. With a single screen
    // 1920 wide, a stored Left of 5000 meets no screen and is ignored.
    if (!ReachableOnSomeScreen(QRect(place, Form()->frameGeometry().size())))
        return;
    Form()->move(place);
}

void TJvFormStorage::RestoreProperties() {
    // A property that cannot take its stored value is skipped; the rest still
    // comes back, so the first show always runs to its end.
    for (const Property& property : properties_) {
        try {
            if (std::optional<QVariant> value = Read(UserPath(property.entry), property.kind))
                property.access.apply(*value);
        } catch (const std::exception&) {
        }
    }
}

void TJvFormStorage::RestoreValues() {
    // A value without a usable entry keeps the default it was given in AddStoredValue.
    for (Value& value : values_)
        if (std::optional<QVariant> stored = Read(UserPath(value.name), value.kind))
            value.value = *stored;
}

void TJvFormStorage::SaveFormPlacement() {
    if (!active_ || !restored_)
        return;
    // pos() includes the window frame, as move() in RestorePosition expects; with the inner
    // position the window would shift by its frame in each run.
    const QPoint place = Form()->pos();
    store_->WriteInteger(Group() + QStringLiteral("/Left"), place.x());
    store_->WriteInteger(Group() + QStringLiteral("/Top"), place.y());
    for (const Property& property : properties_)
        Write(UserPath(property.entry), property.kind, property.access.read());
    for (const Value& value : values_)
        Write(UserPath(value.name), value.kind, value.value);
    store_->Flush();
    // Reached only when Flush did not throw, so after a failed save SaveIfNotSaved tries once
    // more.
    saved_ = true;
}

// Meant to be called from a destructor, where no exception may escape. The read functions of the
// properties run in here, so the components must still exist.
void TJvFormStorage::SaveIfNotSaved() noexcept {
    if (saved_)
        return;
    try {
        SaveFormPlacement();
    } catch (...) {
    }
}
