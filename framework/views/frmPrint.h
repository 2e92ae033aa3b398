// The print preview window: the print module's document page by page in the preview control vp, with
// buttons for the page set-up, the printer set-up, printing, saving and restoring the page set-up of
// the window printed, and exports of the document to an HTML or an RTF file that the desktop opens.
// Loaded once and hidden and shown again; its close box hides it with its document. A changed set-up
// builds the document again in the open window. A page chooser beside the buttons shows which page of
// how many is shown and goes to any page.
#pragma once

#include <QDialog>
#include <QString>
#include <QVector>

class modPrint;
class PrintPreview;
class QGroupBox;
class QLabel;
class QSpinBox;
class QPushButton;

class frmPrint : public QDialog {
    Q_OBJECT
public:
    // Indexes of cmdButton.
    enum Button : int {
        PageSetupButton = 0,
        PrinterSetupButton = 1,
        PrintButton = 2,
        CloseButton = 3,
        HtmlExportButton = 4,
        RtfExportButton = 5,
        SaveButton = 6,
        RestoreButton = 7,
    };
    // Export format codes.
    enum ExportFormat : int { ExportHtml = 3, ExportRtf = 4 };

    explicit frmPrint(modPrint& print, QWidget* parent = nullptr);
    ~frmPrint() override;

    // The preview window of the print module, loaded when missing (owned by the main window when
    // there is one); a window loaded for another print module is unloaded first.
    static frmPrint* Load(modPrint& print);
    // The loaded window, if any.
    static frmPrint* Loaded();
    // Unloads the loaded window.
    static void Unload();

    // Shows the print module's document modally from its first page, the export buttons as the
    // module offers them.
    void ShowPreview();
    // The buttons' one click handler.
    void cmdButton_Click(int Index);
    // Builds the document again with the set-up in force and shows it in this window.
    void Regenerate();
    // Writes the document shown into a new file of the format (ExportHtml, ExportRtf) and opens it;
    // gives the file's path. A failed write raises 75 and opens nothing; a file the desktop cannot
    // open raises 15000 with its path.
    QString Export(int format);
    // The path of the last export (empty before one).
    const QString& LastExport() const { return lastExport_; }

    QGroupBox* fraLeft;
    QGroupBox* fraRight;
    // The page chooser: previous page, the page shown (typed or stepped), "of n", next page.
    QGroupBox* fraPages;
    QPushButton* cmdPrevPage;
    QSpinBox* txtPage;
    QLabel* lblPageCount;
    QPushButton* cmdNextPage;
    QVector<QPushButton*> cmdButton;  // by index, 0 to 7
    PrintPreview* vp;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showDocument();
    // The chooser follows the preview's page and page count.
    void showPageNumber();
    bool pageKey(int key);

    modPrint& print_;
    QString lastExport_;
};
