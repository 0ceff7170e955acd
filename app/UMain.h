#pragma once

#include "AnyTriggerLog.h"
#include "ColumnSwitches.h"
#include "Components.h"
#include "MatchingView.h"
#include "OutputRun.h"
#include "SettingsStorage.h"
#include "TriggerLogReader.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class TMultiLang;
class TriggerTable;
class TriggerTableData;
class TFMain;

// Program-wide values. The window's constructor gives them their start values, as
// there is one window per process.
extern TFMain* FMain;
extern ColumnSwitchSlots ColumnCheckBoxes;
extern unsigned char StopRequested; // set by ESC; asks a running output run to stop
extern unsigned char Updating;      // the tool itself is rearranging the table
extern unsigned char FirstShow;     // the first show of the window is still to come

// The stored user arrangement covers this many column positions.
constexpr int kStoredColumns = 10;

// The main window: a wizard of four pages.
class TFMain : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ windowTitle WRITE setWindowTitle)
    Q_PROPERTY(QString Hint READ toolTip WRITE setToolTip)
public:
    explicit TFMain(const QStringList& arguments = {}, QWidget* parent = nullptr);
    ~TFMain() override;

    // Components, in the order of the window layout.
    TJvAppRegistryStorage* JvAppRegistryStorage1;
    TJvFormStorage* JvFormStorage1;
    TOpenPictureDialog* OpenPictureDialog;
    TJvPageControl* JvPageControl1;
    TTabSheet* TabReadFile;
    TTabSheet* TabSelectPhoto;
    TTabSheet* TabOutputOptions;
    TRzButton* RzButton1;
    TLabel* Label2;
    TEdit* EPhotoFilename;
    TLabel* Label3;
    TEdit* EOutputName;
    TComboBox* CBDataFormat;
    TLabel* Label4;
    TLabel* Label6;
    TComboBox* CBSeperator;
    TTabSheet* TabCreateOutput;
    TRzButton* BCreateOutputFile;
    TProgressBar* ProgressBar;
    TMemo* MInfo;
    TLabel* Label7;
    TRzButton* RzButton2;
    TStringGrid* Grid;
    TPanel* Panel1;
    TLabel* Label5;
    TLabel* Label1;
    TJvSpinEdit* EFirstPosition;
    TImageList* ImageList1;
    TOpenDialog* OpenDialog;
    TPreviewLabel* LPreview1;
    TLabel* Label8;
    TPreviewLabel* LPreview2;
    TMultiLang* MultiLang;
    // After a run: how its photos met their triggers, as a picture and a line.
    TRzButton* BCheckMatching;
    TLabel* LGap;
    // Geotagged copies of the paired photos, into a folder of the user's
    // choosing; empty: "geotagged" inside the photo folder.
    TCheckBox* CBGeotag;
    TEdit* EGeotagFolder;
    TRzButton* BGeotagFolder;
    TFolderDialog* GeotagFolderDialog;

    // Handlers the layout binds.
    void FormCreate();
    void FormShow();
    void FormKeyPress(QChar& key);
    // Close query: stores the user arrangement; never refuses the close.
    void FormCloseQuery(QObject* sender, bool& canClose);
    void RzButton1Click();
    void SpeedButton1Click();
    void BCreateOutputFileClick();
    void CBDataFormatChange();
    void CBSeperatorChange();
    void TabCreateOutputShow();
    void TabOutputOptionsShow();
    void ColumnCheckBoxClick();
    void GridColumnMoved(int from, int to);
    void EFirstPositionChange();
    void BCheckMatchingClick();
    void BGeotagFolderClick();

    // The output layout: applies the chosen layout to the table, its switches,
    // the separator and the create button's caption.
    void ApplyDataFormat();
    void SwapColumnInto(const QString& name, int position);
    // Puts the stored user arrangement back onto the table.
    void RestoreUserFormat();
    // The row tail of a table row, or empty text while no photo is chosen.
    QString BuildPreviewRow(int row);

    // Reads a trigger log of any kind into the table; Failed when the load
    // failed and the error was shown, Cancelled when the user chose no camera of
    // a log that records several. Errors in reading the file itself, and ESC
    // while it is read, are thrown. Unless Loaded, the table of the last load stays.
    enum class LogLoad { Loaded, Failed, Cancelled };
    LogLoad LoadTriggerLog(const QString& path);
    // How long a log is read before pending events run; tests make it 0.
    // Returns the interval before.
    static int SetLogReadEventIntervalForTests(int milliseconds);

    TriggerTable* Table() const { return table_; }
    // What a run reads from the window and the user could change meanwhile.
    std::vector<QWidget*> ControlsThatChangeARun() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateComponents();
    void CreateStoredArrangement();
    void CreateStoredProperties();
    void BuildReadFilePage();
    void BuildSelectPhotoPage();
    void BuildCreateOutputPage();
    void BuildOutputOptionsPage();
    void BuildGeotagRow(QWidget* area);
    void BindHandlers();
    void AddDefaultButton(TTabSheet* page, TRzButton* button);
    void ShowLoadedTable(TriggerTableData data);
    // Nothing when the user cancelled the choice of a camera.
    std::optional<TriggerLogParse> ReadLogStoppableByEsc(const QString& path);
    std::optional<int> ChooseCamera(const std::vector<CameraInstance>& cameras);
    TextLookup Lookup() const;
    void SetStartCounterRange();
    void BindColumnSwitch(QCheckBox* box);
    void BindGridDrawCell();
    void SetColumnSwitch(int position, bool on);
    std::vector<bool> ColumnSwitchStates() const;
    void RefreshPreview(TLabel* preview);
    void HideLaterPages();
    // Loads the EXIF plugin from the executable's folder, once per process.
    void LoadExifDll();
    // Keeps the picture of a finished run, or forgets the last one (null).
    void ShowMatching(std::shared_ptr<const MatchingPlot> plot);
    // Where the copies go: the folder typed or chosen, else the default one.
    QString GeotagFolder() const;
    // Shows the default folder of the chosen photo in the empty folder field.
    void ShowDefaultGeotagFolder();
    // Writes the copies after a run; a fault is shown in a message box.
    void GeotagPhotos(const OutputRunResult& result, const TextLookup& lookup);
    // One output run and what follows it; the start check's result when it ran.
    std::optional<StartCheck::Result> RunOutputFile();
    // Offers the counter the photos fit better; true when the user takes it.
    bool TakeBetterCounter(const StartCheck::Result& check);

    TriggerTable* table_ = nullptr;
    QStringList arguments_;
    bool outputRunActive_ = false;  // refuses a second start from pending events
    bool logReadActive_ = false;    // the same for reading a log
    QString logPath_;               // the log the table was read from
    std::vector<LogNote> logNotes_; // what its reading counted, for the report
    std::shared_ptr<const MatchingPlot> matchingPlot_;
    QPointer<TMatchingWindow> matchingWindow_;
};
