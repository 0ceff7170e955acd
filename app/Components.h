#pragma once

// Thin component classes of the main window. Each publishes, as Q_PROPERTY, the
// texts the window's translation walks by name (Caption, Hint, Text, Title), so
// that one generic walk over the window's children reaches every text.

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QWidget>

#include "StringLists.h"

#include <functional>
#include <memory>
#include <vector>

class TriggerTable;

class TLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ text WRITE SetCaption)
    Q_PROPERTY(QString Hint READ toolTip WRITE setToolTip)
public:
    TLabel(const QString& name, const QString& caption, QWidget* parent);
    // A new caption resizes the label to fit it, as a translated one may be longer.
    void SetCaption(const QString& caption);
};

// A preview line: its text is exactly the photo log's row, but every
// tab-separated field is drawn at least a gap after the one before it, so that
// a field ending on a tab stop does not run into the next one on screen.
class TPreviewLabel : public TLabel {
    Q_OBJECT
public:
    using TLabel::TLabel;
    // Where each tab-separated field of the text is drawn, from the left edge.
    std::vector<int> FieldStarts() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The large push button; Enter on its page presses it when it is the default.
class TRzButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ text WRITE setText)
    Q_PROPERTY(QString Hint READ toolTip WRITE setToolTip)
public:
    TRzButton(const QString& name, const QString& caption, QWidget* parent);
};

class TEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QString Text READ text WRITE setText)
    Q_PROPERTY(QString Hint READ toolTip WRITE setToolTip)
public:
    TEdit(const QString& name, const QString& text, QWidget* parent);
};

// A check box; its click handler connects to `toggled`, so a state set from code
// runs it too.
class TCheckBox : public QCheckBox {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ text WRITE SetCaption)
    Q_PROPERTY(QString Hint READ toolTip WRITE setToolTip)
public:
    TCheckBox(const QString& name, const QString& caption, QWidget* parent);
    // A new caption resizes the box to fit it, as a translated one may be longer.
    void SetCaption(const QString& caption);
};

// A drop-down list whose items cannot be edited. Setting the item from code runs
// no change handler: handlers connect to `activated`, the user's pick.
class TComboBox : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(TStrings* Items READ Items)
    Q_PROPERTY(QString Text READ currentText)
    Q_PROPERTY(QString Hint READ toolTip WRITE setToolTip)
public:
    TComboBox(const QString& name, const QStringList& items, QWidget* parent);
    TStrings* Items() const { return items_; }

private:
    TStrings* items_;
};

// A combo box's items as a list of lines.
class TComboBoxStrings : public TStrings {
    Q_OBJECT
public:
    explicit TComboBoxStrings(QComboBox* box) : TStrings(box), box_(box) {}
    int Count() const override { return box_->count(); }
    QString Strings(int index) const override { return box_->itemText(index); }
    void Put(int index, const QString& text) override { box_->setItemText(index, text); }

private:
    QComboBox* box_;
};

class TMemo : public QPlainTextEdit {
    Q_OBJECT
    Q_PROPERTY(TStrings* Lines READ Lines)
    Q_PROPERTY(QString Hint READ toolTip WRITE setToolTip)
public:
    TMemo(const QString& name, QWidget* parent);
    void AddLine(const QString& line);
    TStrings* Lines() const { return lines_; }

private:
    TStrings* lines_;
};

// A memo's text as a list of lines; an empty memo has none.
class TMemoStrings : public TStrings {
    Q_OBJECT
public:
    explicit TMemoStrings(QPlainTextEdit* memo) : TStrings(memo), memo_(memo) {}
    int Count() const override;
    QString Strings(int index) const override;
    void Put(int index, const QString& text) override;

private:
    QPlainTextEdit* memo_;
};

class TProgressBar : public QProgressBar {
    Q_OBJECT
    Q_PROPERTY(QString Hint READ toolTip WRITE setToolTip)
public:
    TProgressBar(const QString& name, QWidget* parent);
    void StepIt() { StepIt(1); }
    // The given number of steps at once, as that many StepIt calls leave the bar.
    void StepIt(int times);
    void SetStep(int step) { step_ = step; }

private:
    int step_ = 1;
};

class TPanel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Hint READ toolTip WRITE setToolTip)
public:
    TPanel(const QString& name, QWidget* parent);
};

// Spin edit with floating-point smallest, largest and current values.
class TJvSpinEdit : public QDoubleSpinBox {
    Q_OBJECT
    Q_PROPERTY(QString Hint READ toolTip WRITE setToolTip)
public:
    TJvSpinEdit(const QString& name, QWidget* parent);
};

class TJvPageControl;

// A page of the page control. Its tab can be hidden while the page keeps its
// place in the order.
class TTabSheet : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QString Hint READ toolTip WRITE setToolTip)
public:
    TTabSheet(const QString& name, const QString& caption, int icon, TJvPageControl* control);
    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    bool TabVisible() const;
    void SetTabVisible(bool visible);

signals:
    // The page became the active page, by code or by a click on its tab.
    void Shown();

private:
    TJvPageControl* control_;
    QString caption_;
};

class TJvPageControl : public QTabWidget {
    Q_OBJECT
    Q_PROPERTY(QString Hint READ toolTip WRITE setToolTip)
public:
    TJvPageControl(const QString& name, QWidget* parent);
    TTabSheet* ActivePage() const;
    void SetActivePage(TTabSheet* page);
    // The next page after the given one whose tab is visible, going forward and
    // continuing with the first after the last; null when there is none.
    TTabSheet* FindNextPage(TTabSheet* current) const;

private:
    TTabSheet* PageAt(int index) const;
};

// The string grid: a view over the trigger table. A column dragged by the user
// really moves in the table, so visual and logical order stay equal.
class TStringGrid : public QTableView {
    Q_OBJECT
    Q_PROPERTY(QString Hint READ toolTip WRITE setToolTip)
public:
    TStringGrid(const QString& name, TriggerTable* table, QWidget* parent);
    TriggerTable* Table() const { return table_; }
    // Column widths of the table applied to the view; a grid column is its width
    // plus the one-pixel grid line.
    void ApplyColumnWidths();
    std::vector<int> ColWidths() const;

signals:
    // After the user dragged a column from one position to another.
    void ColumnMoved(int from, int to);

private:
    void OnSectionMoved(int logical, int oldVisual, int newVisual);
    void OnSectionResized(int logical, int oldSize, int newSize);

    TriggerTable* table_;
    bool applyingWidths_ = false;
};

// File-open dialog settings; Execute goes through the file dialog seam.
class TOpenDialog : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Title READ Title WRITE SetTitle)
public:
    TOpenDialog(const QString& name, const QString& title, const QString& filter, QObject* parent);
    QString Title() const { return title_; }
    void SetTitle(const QString& title) { title_ = title; }
    QString Filter() const { return filter_; }
    QString InitialDir;
    // Where the dialog starts while InitialDir names no folder: one of the
    // user's own, not the program's working folder (a shortcut's).
    QString DefaultDir;
    QString FileName;
    // The size the dialog opens at: one where the details of the files can be
    // read, then the size the user left it at.
    QSize Size{900, 560};
    // Shows the dialog; true when the user chose a file, now in FileName.
    bool Execute(QWidget* owner);
    // Qt's own file dialog as these settings describe it, in the details view,
    // not yet shown: what the seam shows when no test answers it. It is a child
    // of the owner, so it has to go before the owner does.
    virtual std::unique_ptr<QFileDialog> CreateQtDialog(QWidget* owner) const;

private:
    QString title_;
    QString filter_;
};

// A dialog that chooses a folder; Execute leaves it in FileName.
class TFolderDialog : public TOpenDialog {
    Q_OBJECT
public:
    TFolderDialog(const QString& name, const QString& title, QObject* parent)
        : TOpenDialog(name, title, QString(), parent) {}
    std::unique_ptr<QFileDialog> CreateQtDialog(QWidget* owner) const override;
};

// The photo dialog: beside the file list, a preview of the highlighted photo
// with its capture time.
class TOpenPictureDialog : public TOpenDialog {
    Q_OBJECT
public:
    using TextLookup = std::function<QString(const QString&)>;
    TOpenPictureDialog(const QString& name, const QString& title, const QString& filter,
                       QObject* parent);
    // Translates the preview's texts; without one they stay English.
    void SetTextLookup(TextLookup lookup) { lookup_ = std::move(lookup); }
    std::unique_ptr<QFileDialog> CreateQtDialog(QWidget* owner) const override;

private:
    TextLookup lookup_;
};

// The page icons.
class TImageList : public QObject {
    Q_OBJECT
public:
    TImageList(const QString& name, QObject* parent);
    QIcon Icon(int index) const;

private:
    std::vector<QIcon> icons_;
};

// "A|*.x;*.y|B|*.z" as a Qt file dialog filter. Patterns match in either case, as
// the file systems the filter was written for do.
QString ToQtFileFilter(const QString& filter);
