/*
 * Runs the window over an ini file in a temporary folder and checks which settings survive a close
 * and a restart, from the window position and dialog folders to the column arrangement. Most tests
 * seed the file with Store, build and show a window with Start, load a small log, close, and read
 * the file back with Stored. Seeding has to come before the show, because the first show is what
 * restores. Column names and switches take effect later still, when a log is loaded. The column
 * check boxes and the Updating counter are globals shared with the window, not fixture state.
 */
#include "WindowDriver.h"

#include "OutputOptions.h"
#include "Platform.h"
#include "SettingsStorage.h"
#include "TestSupport.h"
#include "TriggerTable.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>

namespace {

// Seven columns and two rows; the loops below that run to 7 rely on this column count, and
// kExampleNames repeats the header in the same order.
const std::string kExample =
    "#Counter;Time;Longitude;Latitude;GPSAltitude[m](raw);BaroAltitude[m];Compass[deg]\r\n"
    "1;2016-05-12T10:22:33;10.0001;50.0002;100.5;12.5;271.0\r\n"
    "2;2016-05-12T10:22:35;10.0003;50.0004;100.8;12.7;270.5\r\n";

const QStringList kExampleNames{QStringLiteral("Counter"),
                                QStringLiteral("Time"),
                                QStringLiteral("Longitude"),
                                QStringLiteral("Latitude"),
                                QStringLiteral("GPSAltitude[m](raw)"),
                                QStringLiteral("BaroAltitude[m]"),
                                QStringLiteral("Compass[deg]")};

using Entries = std::map<QString, QVariant>;

// QSettings takes the first part of a key as the ini section and writes further slashes as
// backslashes, so FMain/User/Name0 is the line User\Name0 under [FMain]. The tests that write the
// file by hand use that spelling.
QString User(const QString& name) {
    return QStringLiteral("FMain/User/") + name;
}
QString NameKey(int k) {
    return User(QStringLiteral("Name%1").arg(k));
}
QString EnabledKey(int k) {
    return User(QStringLiteral("Enabled%1").arg(k));
}

// An arrangement of an earlier run, in names no log here has.
Entries EarlierArrangement() {
    Entries entries;
    for (int k = 0; k < kStoredColumns; ++k) {
        entries[NameKey(k)] = QStringLiteral("Earlier%1").arg(k);
        // Columns 0, 3, 6 and so on are on. A test that switches on just 2 and 3 therefore changes
        // slots 0, 2 and 6 of the first seven, so stale values there are noticed.
        entries[EnabledKey(k)] = TruthWord(k % 3 == 0);
    }
    return entries;
}

std::vector<bool> CurrentSwitchStates(int count) {
    return SwitchStates(ColumnCheckBoxes, count);
}

// The real dialog, as a user handles it: shown, given a size, then cancelled.
bool ResizeAndCancelTheRealDialog(TOpenDialog& settings, QWidget* owner, QSize size) {
    // With no handler set, Execute opens a real QFileDialog instead of a scripted answer.
    SetFileDialogHandler({});
    // Execute blocks until the dialog ends, so the user's part has to run from a timer inside the
    // dialog's own event loop. The timer must be started before Execute; it is a local captured by
    // reference, which holds because Execute returns before it goes out of scope.
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&user, size] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            // The program's own window is a top-level widget too, so the cast picks out the file
            // dialog; until that is visible, the next tick looks again.
            auto* shown = qobject_cast<QFileDialog*>(widget);
            if (shown != nullptr && shown->isVisible()) {
                // Stopped first so that no later tick handles the dialog a second time. The resize
                // has to precede the reject, as the size is taken from a dialog that was
                // cancelled.
                user.stop();
                shown->resize(size);
                shown->reject();
            }
        }
    });
    user.start(10);
    return settings.Execute(owner);
}

// Each test gets its own folder and at most one window at a time. The settings file outlives the
// window, which is what makes a second Start a restart.
class SettingsTest : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works with a folder
    // that could not be made.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString SettingsFile() const { return dir.filePath(QStringLiteral("settings/Quindle.ini")); }

    // Starts the program over the settings file; the show runs the first show.
    TFMain& Start(bool show = true) {
        // The old window goes before the new one is built. A window that restored its settings
        // saves them on destruction, so the other order would let the new one start before that
        // save. References from an earlier Start dangle from here on.
        driver.reset();
        driver = std::make_unique<WindowDriver>();
        // Must be set before the show, which reads the settings; otherwise the test would restore
        // from the user's own store.
        driver->Window().JvAppRegistryStorage1->SetFileName(SettingsFile());
        // Without the show nothing is restored yet, which lets a test change the file name first
        // or look at a run that never restored.
        if (show)
            driver->Show();
        return driver->Window();
    }

    void Close() {
        // The window is closed but not destroyed, so a test may still ask it whether it is
        // visible. The events are processed so that work posted by the close is done before the
        // file is read.
        driver->Window().close();
        QCoreApplication::processEvents();
    }

    void Store(const Entries& entries) {
        // The local QSettings writes the file when it is destroyed, so the entries are on disk on
        // return. Keys not named in entries stay as they are, so two calls add up.
        QSettings settings(SettingsFile(), QSettings::IniFormat);
        for (const auto& [key, value] : entries)
            settings.setValue(key, value);
    }

    Entries Stored(const Entries& keysOf) const {
        QSettings settings(SettingsFile(), QSettings::IniFormat);
        // The values of keysOf are ignored; its keys select what is read. A key absent from the
        // file gives an invalid QVariant, so a lost entry makes the comparison with the original
        // map fail.
        Entries found;
        for (const auto& entry : keysOf)
            found[entry.first] = settings.value(entry.first);
        return found;
    }

    QVariant Stored(const QString& key) const {
        // Ini values come back as text, whatever kind was stored, so callers convert numbers with
        // toInt before comparing.
        return QSettings(SettingsFile(), QSettings::IniFormat).value(key);
    }

    void ReadExample() { driver->ReadLog(WriteFile(dir, QStringLiteral("example.txt"), kExample)); }

    // The user picks an item of a combo box.
    static void Pick(QComboBox* box, int index) {
        box->setCurrentIndex(index);
        // setCurrentIndex alone does not emit activated, which Qt keeps for a choice made by the
        // user, so it is emitted by hand.
        emit box->activated(index);
    }

    // Declared before the driver and so destroyed after it: a window that saves on destruction
    // still finds its folder.
    QTemporaryDir dir;
    std::unique_ptr<WindowDriver> driver;
};

} // namespace

// Blanks around a word are ignored, and the single letters Y and N count, but T does not. Whatever
// is not a truth word gives no value rather than false, so that a caller can keep its own default.
TEST(TruthWords, AreReadInAnyCaseAndWrittenAsTrueOrFalse) {
    struct Case {
        const char* text;
        std::optional<bool> value;
    };
    for (const Case& c :
         {Case{"TRUE", true}, Case{"yes", true}, Case{" Y ", true}, Case{"tRuE", true},
          Case{"FALSE", false}, Case{"n", false}, Case{"No\t", false}, Case{"1", std::nullopt},
          Case{"", std::nullopt}, Case{"T", std::nullopt}, Case{"yess", std::nullopt},
          Case{"Y,N", std::nullopt}})
        EXPECT_EQ(ReadTruthWord(QString::fromLatin1(c.text)), c.value) << c.text;
    EXPECT_EQ(TruthWord(true), QStringLiteral("TRUE"));
    EXPECT_EQ(TruthWord(false), QStringLiteral("FALSE"));
}

TEST(SettingsStore, TextsComeBackAsWrittenAndOtherKindsAreUnreadableAsNumbers) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("store.ini"));
    // Each text holds something the ini format or QSettings treats specially: a comma makes a
    // list, outer blanks are trimmed, a leading @ marks an encoded value, and backslashes,
    // semicolons, quotes and line breaks need escaping.
    const QStringList texts{QString(),
                            QStringLiteral("Pos,x"),
                            QStringLiteral(" blanks "),
                            QStringLiteral("@Variant(x)"),
                            QStringLiteral("C:\\Flights\\a;b\\"),
                            QStringLiteral("H\u00f6he [m] \"quoted\""),
                            QStringLiteral("line\nbreak")};
    {
        // The writing store ends with this block, so the one below has to take its values from the
        // file and not from memory.
        TJvAppRegistryStorage store(QStringLiteral("store"), nullptr);
        store.SetFileName(file);
        for (int i = 0; i < texts.size(); ++i)
            store.WriteString(QStringLiteral("G/Text%1").arg(i), texts[i]);
        store.WriteInteger(QStringLiteral("G/Number"), -1);
        store.WriteBoolean(QStringLiteral("G/Truth"), true);
        store.Flush();
    }
    TJvAppRegistryStorage store(QStringLiteral("store"), nullptr);
    store.SetFileName(file);
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_EQ(store.ReadString(QStringLiteral("G/Text%1").arg(i)), texts[i]) << i;
    EXPECT_EQ(store.ReadInteger(QStringLiteral("G/Number")), -1);
    EXPECT_EQ(store.ReadBoolean(QStringLiteral("G/Truth")), true);
    EXPECT_EQ(store.ReadString(QStringLiteral("G/Missing")), std::nullopt);
    // An entry of the wrong kind reads like a missing one: the text "Pos,x" is no number, and the
    // number -1 is no truth word.
    EXPECT_EQ(store.ReadInteger(QStringLiteral("G/Text1")), std::nullopt);
    EXPECT_EQ(store.ReadBoolean(QStringLiteral("G/Number")), std::nullopt);
}

TEST(SettingsLocation, IsTheProgramsRegistryKeyOnWindowsAndTheOrganisationsFileElsewhere) {
    // The platform is an argument, so both locations are compared on whichever system the test
    // runs.
    EXPECT_EQ(
        UserSettingsLocation(Platform::Windows),
        (SettingsLocation{QSettings::NativeFormat,
                          QStringLiteral("HKEY_CURRENT_USER\\Software\\Quindle"), QString()}));
    EXPECT_EQ(UserSettingsLocation(Platform::Other),
              (SettingsLocation{QSettings::NativeFormat, QString(), QStringLiteral("Quindle")}));
    // Opening writes nothing, so the real key can be looked at.
    if (kThisPlatform == Platform::Windows) {
        EXPECT_EQ(OpenSettings(UserSettingsLocation())->fileName(),
                  QStringLiteral("\\HKEY_CURRENT_USER\\Software\\Quindle"));
    }
}

TEST_F(SettingsTest, TheWindowKeepsItsSettingsInTheUsersConfigFileAsEver) {
    if (kThisPlatform == Platform::Windows)
        GTEST_SKIP() << "the registry is the user's own";
    const QString userFolder = dir.filePath(QStringLiteral("config"));
    // Redirects the native user location and must come before the window is made. On Windows the
    // native format is the registry, which setPath does not move, hence the skip above.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, userFolder);
    // Built directly instead of through Start, which would point the storage at the test's ini
    // file and bypass the default location.
    driver = std::make_unique<WindowDriver>();
    driver->Show();
    ReadExample();
    Pick(driver->Window().CBDataFormat, UserDefined);
    Close();

    const QString file = userFolder + QStringLiteral("/Quindle.conf");
    EXPECT_EQ(QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quindle"))
                  .fileName(),
              file);
    ASSERT_TRUE(QFile::exists(file));
    QSettings stored(file, QSettings::IniFormat);
    // The group lists are compared whole, so a setting written outside FMain, or in a new group
    // within it, fails here.
    EXPECT_EQ(stored.childGroups(), QStringList{QStringLiteral("FMain")});
    stored.beginGroup(QStringLiteral("FMain"));
    EXPECT_EQ(stored.childGroups(), QStringList{QStringLiteral("User")});
    EXPECT_TRUE(stored.contains(QStringLiteral("Left")));
    EXPECT_EQ(stored.value(QStringLiteral("User/Name0")), QStringLiteral("Counter"));
    EXPECT_EQ(stored.value(QStringLiteral("User/CBDataFormat.ItemIndex")).toInt(), UserDefined);
}

TEST_F(SettingsTest, ClosingUserDefinedStoresTheFirstColumnsAndKeepsTheRest) {
    Store(EarlierArrangement());
    TFMain& w = Start();
    ReadExample();
    Pick(w.CBDataFormat, UserDefined);
    // Switches on Longitude and Latitude and turns the other five off. On closing, slots 0 to 6
    // take the names and switches of the table, while slots from 7 on have no column in this log
    // and must keep the earlier run's entries.
    for (int c = 0; c < 7; ++c)
        ColumnCheckBoxes[static_cast<size_t>(c)]->setChecked(c == 2 || c == 3);
    ASSERT_EQ(w.Table()->Names(), kExampleNames);
    Close();

    EXPECT_FALSE(w.isVisible());
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(Stored(NameKey(k)).toString(), kExampleNames[k]) << k;
        EXPECT_EQ(Stored(EnabledKey(k)).toString(), TruthWord(k == 2 || k == 3)) << k;
    }
    const Entries earlier = EarlierArrangement();
    for (int k = 7; k < kStoredColumns; ++k) {
        EXPECT_EQ(Stored(NameKey(k)), earlier.at(NameKey(k))) << k;
        EXPECT_EQ(Stored(EnabledKey(k)), earlier.at(EnabledKey(k))) << k;
    }
    EXPECT_EQ(Stored(User(QStringLiteral("CBDataFormat.ItemIndex"))).toInt(), UserDefined);
}

TEST_F(SettingsTest, ARestartBringsBackPositionFoldersChoicesAndTheUserArrangement) {
    TFMain& first = Start();
    ReadExample();
    Pick(first.CBDataFormat, UserDefined);
    // Compass to the front, as a drag of the user does.
    first.Grid->horizontalHeader()->moveSection(6, 0);
    Pick(first.CBSeperator, Semicolon);
    ColumnCheckBoxes[0]->setChecked(true);
    ColumnCheckBoxes[1]->setChecked(false);
    first.OpenPictureDialog->InitialDir = QStringLiteral("/photos/flight 7/");
    first.move(60, 40);
    // Taken as values before the close, since the second Start destroys this window.
    const QStringList names = first.Table()->Names();
    const std::vector<bool> states = CurrentSwitchStates(7);
    const QString logFolder = first.OpenDialog->InitialDir;
    // Makes sure the arrangement really differs from the log's own order, without which the
    // comparison after the restart would prove nothing.
    ASSERT_EQ(names.first(), QStringLiteral("Compass[deg]"));
    ASSERT_TRUE(states[0]);
    Close();

    TFMain& again = Start();
    EXPECT_EQ(again.pos(), QPoint(60, 40));
    EXPECT_EQ(again.size(), QSize(822, 442));
    EXPECT_EQ(again.OpenDialog->InitialDir, logFolder);
    EXPECT_EQ(again.OpenPictureDialog->InitialDir,
              QDir::toNativeSeparators(QStringLiteral("/photos/flight 7/")));
    EXPECT_EQ(again.CBDataFormat->currentText(), QStringLiteral("User defined"));
    EXPECT_EQ(again.CBSeperator->currentText(), QStringLiteral("Semicolon"));
    // Restoring the choices applied no layout.
    EXPECT_EQ(again.BCreateOutputFile->text(), QStringLiteral("Create Output file..."));

    // The stored names need a table to act on, so order and switches are compared after the load;
    // the button's text also names the layout just from then on.
    ReadExample();
    EXPECT_EQ(again.Table()->Names(), names);
    EXPECT_EQ(CurrentSwitchStates(7), states);
    EXPECT_EQ(again.CBDataFormat->currentIndex(), UserDefined);
    EXPECT_TRUE(again.BCreateOutputFile->text().endsWith(QStringLiteral("(User defined format)")));
}

TEST_F(SettingsTest, AStoredOrderComesBackAfterTheNextLoad) {
    // The lower-case latitude must still find the column Latitude, whose own spelling then stays
    // in the table.
    const QStringList order{QStringLiteral("Compass[deg]"), QStringLiteral("latitude"),
                            QStringLiteral("Time"), QStringLiteral("Counter")};
    Entries entries{{User(QStringLiteral("CBDataFormat.ItemIndex")), UserDefined}};
    for (int k = 0; k < order.size(); ++k) {
        entries[NameKey(k)] = order[k];
        entries[EnabledKey(k)] = TruthWord(k != 2);
    }
    Store(entries);
    TFMain& w = Start();
    ReadExample();
    // Each stored name changes places with the column in its slot, so the rest do not simply shift
    // along. Compass swaps with Counter, Latitude with Time, Time with Longitude, and Counter, by
    // now last, with Longitude, which ends up at the end.
    EXPECT_EQ(w.Table()->Names(),
              (QStringList{"Compass[deg]", "Latitude", "Time", "Counter", "GPSAltitude[m](raw)",
                           "BaroAltitude[m]", "Longitude"}));
    // Slot 2 was stored as off; slots 4 to 6 have no stored switch and come up off.
    EXPECT_EQ(CurrentSwitchStates(7),
              (std::vector<bool>{true, true, false, true, false, false, false}));
    EXPECT_EQ(w.CBDataFormat->currentIndex(), UserDefined);
}

// Closing without a user arrangement to take writes the earlier one back as it was.
struct UnchangedCase {
    const char* name;
    int layout;
    bool readLog;
    bool failLoadAfterwards;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// UnchangedCase; a failure then shows the case name instead of raw bytes.
void PrintTo(const UnchangedCase& c, std::ostream* out) {
    *out << c.name;
}

class ClosingKeepsTheArrangement : public SettingsTest,
                                   public testing::WithParamInterface<UnchangedCase> {};

TEST_P(ClosingKeepsTheArrangement, WhenNothingIsToBeStoredFromTheTable) {
    const UnchangedCase& c = GetParam();
    Entries earlier = EarlierArrangement();
    Store(earlier);
    // Adds the layout to the arrangement stored above without replacing it.
    Store({{User(QStringLiteral("CBDataFormat.ItemIndex")), c.layout}});
    TFMain& w = Start();
    if (c.readLog)
        ReadExample();
    if (c.failLoadAfterwards) {
        // A log that is refused after a good one was loaded; the hidden page confirms the refusal,
        // so the case cannot pass with the first table still in place.
        driver->ReadLog(WriteFile(dir, QStringLiteral("bad.txt"), "#A;B;C\r\n1;x;y\r\n"));
        ASSERT_FALSE(w.TabSelectPhoto->TabVisible());
    }
    // The new position shows that a save took place. Without that check, a close that wrote
    // nothing would also leave the arrangement equal.
    w.move(30, 20);
    Close();

    EXPECT_EQ(Stored(earlier), earlier);
    EXPECT_EQ(Stored(QStringLiteral("FMain/Left")).toInt(), 30) << "the settings were saved";
}

// The cases are a loaded log under another layout, a user layout whose table was lost to a failed
// load, and a user layout with no log at all.
INSTANTIATE_TEST_SUITE_P(Cases, ClosingKeepsTheArrangement,
                         testing::Values(UnchangedCase{"Agisoft", Agisoft, true, false},
                                         UnchangedCase{"FailedLoad", UserDefined, true, true},
                                         UnchangedCase{"NoLogLoaded", UserDefined, false, false}),
                         [](const testing::TestParamInfo<UnchangedCase>& info) {
                             // The name becomes part of the test's name, so it must be unique and
                             // made of letters, digits or underscores.
                             return info.param.name;
                         });

TEST_F(SettingsTest, TruthWordsOfAnyCaseAreReadAndWrittenBackInFull) {
    Store({{EnabledKey(0), QStringLiteral("yes")},
           {EnabledKey(1), QStringLiteral("n")},
           {EnabledKey(2), QStringLiteral(" Y ")},
           {EnabledKey(3), QStringLiteral("maybe")},
           {EnabledKey(4), QStringLiteral("True")}});
    TFMain& w = Start();
    const std::vector<bool> expected{true, false, true, false, true};
    // The form storage alternates names and switches: column k has its name at 2k and its switch
    // at 2k + 1, so column 3 is read at 7. Its word "maybe" is no truth word and counts as false.
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(w.JvFormStorage1->StoredTruth(2 * k + 1), expected[static_cast<size_t>(k)]) << k;
    Close();
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(Stored(EnabledKey(k)).toString(), TruthWord(expected[static_cast<size_t>(k)]))
            << k;
}

TEST_F(SettingsTest, TheFirstLoadOfAFirstRunShowsAgisoftAndTabulator) {
    TFMain& w = Start();
    // Nothing is chosen until a log is loaded; the defaults appear with the first load, not with
    // the first show.
    EXPECT_EQ(w.CBDataFormat->currentIndex(), -1);
    EXPECT_EQ(w.CBSeperator->currentIndex(), -1);
    EXPECT_TRUE(w.OpenDialog->InitialDir.isEmpty());
    EXPECT_TRUE(w.OpenPictureDialog->InitialDir.isEmpty());
    ReadExample();
    EXPECT_EQ(w.CBDataFormat->currentText(), QStringLiteral("Agisoft"));
    EXPECT_EQ(w.CBSeperator->currentText(), QStringLiteral("Tabulator "));
    EXPECT_TRUE(driver->Messages().empty());
}

TEST_F(SettingsTest, TheOpenDroneMapLayoutAndTheSpaceSeparatorComeBack) {
    Store({{User(QStringLiteral("CBDataFormat.ItemIndex")), OpenDroneMap},
           {User(QStringLiteral("CBSeperator.ItemIndex")), Space}});
    TFMain& w = Start();
    // The choices are back before any log is loaded, while the button names the layout after the
    // load.
    EXPECT_EQ(w.CBDataFormat->currentText(), QStringLiteral("OpenDroneMap"));
    EXPECT_EQ(w.CBSeperator->currentText(), QStringLiteral("Space"));
    ReadExample();
    EXPECT_EQ(w.CBDataFormat->currentIndex(), OpenDroneMap);
    EXPECT_TRUE(w.BCreateOutputFile->text().endsWith(QStringLiteral("(OpenDroneMap format)")));
    Close();
    EXPECT_EQ(Stored(User(QStringLiteral("CBDataFormat.ItemIndex"))).toInt(), OpenDroneMap);
}

TEST_F(SettingsTest, UnreadableEntriesKeepTheirDefaultsAndTheRestComesBack) {
    QDir().mkpath(dir.filePath(QStringLiteral("settings")));
    // Most lines are broken in their own way: a word for a number, a number too large for an int,
    // a layout index that selects nothing, an unquoted comma that makes a list, a damaged encoded
    // value and a 1 for a truth word. The photo folder, Name1 and Enabled1 are good and must come
    // through despite their neighbours.
    WriteFile(dir, QStringLiteral("settings/Quindle.ini"),
              "\xff\xfe garbage without a key\n"
              "[FMain\n"
              "[FMain]\n"
              "Left=left\n"
              "Top=99999999999\n"
              "User\\CBDataFormat.ItemIndex=7\n"
              "User\\CBSeperator.ItemIndex=one\n"
              "User\\OpenDialog.InitialDir=a, b\n"
              "User\\OpenPictureDialog.InitialDir=/photos/\n"
              "User\\Name0=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\xff)\n"
              "User\\Name1=Time\n"
              "User\\Enabled0=1\n"
              "User\\Enabled1=yes\n");
    TFMain& w = Start();
    EXPECT_EQ(Updating, 0) << "the first show ran to its end";
    EXPECT_TRUE(driver->Messages().empty());
    EXPECT_EQ(w.CBDataFormat->currentIndex(), -1);
    EXPECT_EQ(w.CBSeperator->currentIndex(), -1);
    EXPECT_TRUE(w.OpenDialog->InitialDir.isEmpty());
    EXPECT_EQ(w.OpenPictureDialog->InitialDir,
              QDir::toNativeSeparators(QStringLiteral("/photos/")));
    EXPECT_EQ(w.JvFormStorage1->StoredText(0), QString());
    // Index 2 is the name of column 1 and index 3 its switch; indexes 0 and 1 belong to the
    // unreadable column 0.
    EXPECT_EQ(w.JvFormStorage1->StoredText(2), QStringLiteral("Time"));
    EXPECT_FALSE(w.JvFormStorage1->StoredTruth(1));
    EXPECT_TRUE(w.JvFormStorage1->StoredTruth(3));

    // The save leaves a store the next run reads in full.
    ReadExample();
    Close();
    TFMain& again = Start();
    EXPECT_EQ(again.CBDataFormat->currentText(), QStringLiteral("Agisoft"));
    EXPECT_EQ(again.JvFormStorage1->StoredText(2), QStringLiteral("Time"));
    EXPECT_TRUE(driver->Messages().empty());
}

TEST_F(SettingsTest, AFileOfGarbageRestoresNothingAndStopsNothing) {
    QDir().mkpath(dir.filePath(QStringLiteral("settings")));
    std::string garbage;
    for (int i = 0; i < 4096; ++i)
        garbage.push_back(static_cast<char>((i * 7919 + 13) % 256));
    WriteFile(dir, QStringLiteral("settings/Quindle.ini"), garbage);
    TFMain& w = Start();
    EXPECT_EQ(Updating, 0);
    EXPECT_TRUE(driver->Messages().empty());
    EXPECT_EQ(w.CBDataFormat->currentIndex(), -1);
    // Even indexes are names and fall back to empty text, odd ones are switches and fall back to
    // false.
    for (int i = 0; i < w.JvFormStorage1->StoredValueCount(); ++i)
        EXPECT_EQ(w.JvFormStorage1->StoredValue(i),
                  i % 2 == 0 ? QVariant(QString()) : QVariant(false))
            << i;
}

TEST_F(SettingsTest, APositionOnNoScreenOpensAtTheDefaultPlace) {
    const QPoint defaultPlace = Start().pos();
    // Destroying a restored window saves its position, so it must be gone before Store writes the
    // next one, or that save would overwrite it. The reset inside the loop is there for the same
    // reason.
    driver.reset();
    // One point is off in both directions, the others in just one, so each coordinate is tested by
    // itself.
    for (const QPoint stored : {QPoint(20000, 20000), QPoint(-5000, 10), QPoint(10, -5000)}) {
        Store({{QStringLiteral("FMain/Left"), stored.x()},
               {QStringLiteral("FMain/Top"), stored.y()}});
        EXPECT_EQ(Start().pos(), defaultPlace) << stored.x() << "," << stored.y();
        driver.reset();
    }
}

TEST_F(SettingsTest, ARunThatRestoredSavesAtDestructionARunThatDidNotSavesNothing) {
    // Never shown, so never restored: saving from here would replace the user's settings with
    // untouched defaults.
    Start(false);
    driver.reset();
    EXPECT_FALSE(QFile::exists(SettingsFile()));

    Start();
    ReadExample();
    // No close comes first, so the destructor alone has to save.
    driver.reset();
    EXPECT_EQ(Stored(User(QStringLiteral("CBDataFormat.ItemIndex"))).toInt(), Agisoft);
    EXPECT_EQ(Stored(User(QStringLiteral("CBSeperator.ItemIndex"))).toInt(), Tabulator);
}

TEST_F(SettingsTest, ASaveThatFailsIsShownAndTheWindowClosesAllTheSame) {
    // A folder that cannot be made: its parent is a file.
    const QString blocker = WriteFile(dir, QStringLiteral("blocker"), "x");
    TFMain& w = Start(false);
    // Start is told not to show so that the name can be changed before the settings are first
    // read.
    w.JvAppRegistryStorage1->SetFileName(blocker + QStringLiteral("/Quindle.ini"));
    driver->Show();
    Close();
    EXPECT_FALSE(w.isVisible());
    // Exactly one message: the failure is reported once, and the window has gone all the same.
    ASSERT_EQ(driver->Messages().size(), 1u);
    EXPECT_TRUE(driver->Messages()[0].text.contains(QStringLiteral("Cannot save the settings")));
}

// A first start from a shortcut runs in the program's folder: with no folder
// kept, or one since gone, the log dialog starts in the user's documents and the
// photo dialog in the user's pictures; a kept folder wins.
TEST_F(SettingsTest, WithNoFolderKeptTheDialogsStartInTheUsersOwnFolders) {
#if !defined(Q_OS_WIN)
    // The user's folders of a home of the test's own.
    const QString home = dir.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Documents")));
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Pictures")));
    const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    // Qt derives the user's folders from HOME, and a file in the configuration folder can move
    // them elsewhere, so both variables point into the empty home. This has to precede the window.
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
    // Puts the environment back on leaving the test, also when an ASSERT returns early, so that
    // later tests do not see this home.
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", oldHome);
        qputenv("XDG_CONFIG_HOME", oldConfig);
    });
    const QString documents = home + QStringLiteral("/Documents");
    const QString pictures = home + QStringLiteral("/Pictures");
#else
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
#endif
    const auto startsIn = [](const TOpenDialog& settings, QWidget* owner) {
        // Canonical paths are compared because the temporary folder may be reached through a
        // symbolic link.
        return QDir(settings.CreateQtDialog(owner)->directory()).canonicalPath();
    };
    TFMain& w = Start();
    EXPECT_EQ(startsIn(*w.OpenDialog, &w), QDir(documents).canonicalPath());
    EXPECT_EQ(startsIn(*w.OpenPictureDialog, &w), QDir(pictures).canonicalPath());

    const QString kept = dir.filePath(QStringLiteral("flights"));
    ASSERT_TRUE(QDir().mkpath(kept));
    w.OpenDialog->InitialDir = QDir::toNativeSeparators(kept);
    EXPECT_EQ(startsIn(*w.OpenDialog, &w), QDir(kept).canonicalPath());
    // The folder is named but never made, so the dialog has to fall back to the pictures instead
    // of opening at a missing path.
    w.OpenPictureDialog->InitialDir = QDir::toNativeSeparators(kept + QStringLiteral("/gone"));
    EXPECT_EQ(startsIn(*w.OpenPictureDialog, &w), QDir(pictures).canonicalPath());
}

TEST_F(SettingsTest, TheSizeTheUserGivesADialogComesBackInTheNextRun) {
    TFMain& first = Start();
    // Kept to show that resizing the log dialog leaves the photo dialog's size alone.
    const QSize photoDefault = first.OpenPictureDialog->Size;
    // The result is false because the dialog was cancelled, yet its size must be remembered.
    EXPECT_FALSE(ResizeAndCancelTheRealDialog(*first.OpenDialog, &first, QSize(720, 480)));
    EXPECT_EQ(first.OpenDialog->Size, QSize(720, 480));
    Close();
    EXPECT_EQ(Stored(User(QStringLiteral("OpenDialog.Width"))).toInt(), 720);
    EXPECT_EQ(Stored(User(QStringLiteral("OpenDialog.Height"))).toInt(), 480);

    TFMain& again = Start();
    EXPECT_EQ(again.OpenDialog->Size, QSize(720, 480));
    EXPECT_EQ(again.OpenPictureDialog->Size, photoDefault);
    const auto shown = again.OpenDialog->CreateQtDialog(&again);
    EXPECT_EQ(shown->size(), QSize(720, 480));
}

// Settings of a version that kept no sizes give the defaults (the first-run
// tests); so does a stored side that is no length, while the other side stays.
TEST_F(SettingsTest, AStoredDialogSideThatIsNoLengthKeepsItsDefault) {
    // The defaults are read from fresh dialogs, so the test holds whatever those sizes are.
    const QSize logDefault = TOpenDialog({}, {}, {}, nullptr).Size;
    const QSize photoDefault = TOpenPictureDialog({}, {}, {}, nullptr).Size;
    // A negative number, a word and zero are no lengths. Width and height are judged separately:
    // the photo dialog takes 640 as its width and keeps its default height.
    Store({{User(QStringLiteral("OpenDialog.Width")), QStringLiteral("-3")},
           {User(QStringLiteral("OpenDialog.Height")), QStringLiteral("wide")},
           {User(QStringLiteral("OpenPictureDialog.Width")), QStringLiteral("640")},
           {User(QStringLiteral("OpenPictureDialog.Height")), QStringLiteral("0")}});
    TFMain& w = Start();
    EXPECT_EQ(w.OpenDialog->Size, logDefault);
    EXPECT_EQ(w.OpenPictureDialog->Size, QSize(640, photoDefault.height()));
    EXPECT_TRUE(driver->Messages().empty());
}
