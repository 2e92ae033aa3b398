// The pivot control without any widget: fields and their areas, the rows read into a columnar store,
// the grid computed from them when it is next looked at (BeforeRecalc and AfterRecalc around each
// computation), the selection, the mouse information and the gestures a view reports. The Qt view
// and the fake control of the tests drive it through the gesture members and redraw on ViewUpdate.
#pragma once

#include "platform/widgets/DCube.h"
#include <QHash>
#include <QStringList>
#include <memory>
#include <vector>

class DCubeLayout;
class DCubeStore;

class DCubeCore : public DCube, protected DCubeField::Host {
public:
    explicit DCubeCore(const QString& name = QStringLiteral("DCube"));
    ~DCubeCore() override;

    // What changed for a view: the grid was recomputed, the look changed, the visible flag changed,
    // the diagnostic display was asked for.
    enum ViewChange : int { vcGrid = 1, vcLook = 2, vcVisible = 3, vcDiagnostics = 4 };
    rt::Event<int> ViewUpdate;

    // ---- DCube ----------------------------------------------------------------------------------
    QString Name() const override { return name_; }
    DCubeFields& Fields() override { return *all_; }
    DCubeFields& RowFields() override { return *rows_; }
    DCubeFields& ColFields() override { return *cols_; }
    DCubeFields& DataFields() override { return *data_; }
    DCubeFields& PageFields() override { return *pages_; }

    int ColCount() override;
    int RowCount() override;
    int GetNextCol(int col) override;
    int GetNextRow(int row) override;
    double ColWidth(int col) override;
    void setColWidth(int col, double twips) override;
    double DataValue(int col, int row) override;
    bool IsCellEmpty(int col, int row) override;
    QString CellText(int col, int row) override;
    QString ColHeading(int level, int col) override;
    QString RowHeading(int level, int row) override;
    int GetColDepth(int col) override;
    int GetRowDepth(int row) override;
    int ColHeadingLevels() override;
    int RowHeadingLevels() override;
    bool IsTotalRow(int row) override;
    bool IsTotalCol(int col) override;
    rt::Variant RowItemValue(int level, int row) override;
    rt::Variant ColItemValue(int level, int col) override;
    DCubeField* DataFieldOfCol(int col) override;
    long SourceRowCount() const override;

    int SelStartCol() const override { return selStartCol_; }
    int SelStartRow() const override { return selStartRow_; }
    int SelEndCol() const override { return selEndCol_; }
    int SelEndRow() const override { return selEndRow_; }
    void setSelStartCol(int col) override { selStartCol_ = col; ViewUpdate.raise(vcLook); }
    void setSelStartRow(int row) override { selStartRow_ = row; ViewUpdate.raise(vcLook); }
    void setSelEndCol(int col) override { selEndCol_ = col; ViewUpdate.raise(vcLook); }
    void setSelEndRow(int row) override { selEndRow_ = row; ViewUpdate.raise(vcLook); }

    int MouseArea() const override { return mouse_.area; }
    int MouseRow() const override { return mouse_.row; }
    int MouseCol() const override { return mouse_.col; }
    DCubeField* MouseField() override;

    void setDatabase(std::shared_ptr<dao::Database> database) override;
    int DCConnectType() const override { return connectType_; }
    void setDCConnectType(int type) override { connectType_ = type; }
    QString DCConnect() const override { return connect_; }
    void setDCConnect(const QString& connect) override { connect_ = connect; }
    QString DCDatabaseName() const override { return databaseName_; }
    void setDCDatabaseName(const QString& name) override { databaseName_ = name; }
    int DCOptions() const override { return options_; }
    void setDCOptions(int options) override { options_ = options; }
    int DCODBC() const override { return odbc_; }
    void setDCODBC(int flag) override { odbc_ = flag; }
    QString DCRecordSource() const override { return recordSource_; }
    void setDCRecordSource(const QString& source) override { recordSource_ = source; }
    bool DCBuild() const override { return build_; }
    void setDCBuild(bool on) override { build_ = on; }
    bool AutoDataRefresh() const override { return autoRefresh_; }
    void setAutoDataRefresh(bool on) override { autoRefresh_ = on; }
    void RefreshData() override;
    void RefreshDisplay() override;
    bool Visible() const override { return visible_; }
    void setVisible(bool visible) override;
    SSFontSpec Font() const override { return font_; }
    void setFont(const SSFontSpec& font) override;
    SSFontSpec HeadingsFont() const override { return headingsFont_; }
    void setHeadingsFont(const SSFontSpec& font) override;
    SSFontSpec TotalsFont() const override { return totalsFont_; }
    void setTotalsFont(const SSFontSpec& font) override;
    std::uint32_t TotalsBackColor() const override { return totalsBackColor_; }
    void setTotalsBackColor(std::uint32_t colour) override;
    QString PrintHeading() const override { return printHeading_; }
    void setPrintHeading(const QString& heading) override { printHeading_ = heading; }
    QString DiagnosticText() override;
    void ShowDiagnostics() override;

    // ---- Gestures, as a view reports them ------------------------------------------------------
    // A button pressed: the mouse information is set; a left click on a data cell selects it (with
    // Shift, up to it), on a row heading selects the row across all columns; then MouseDown.
    void mouseDown(const DCubeHit& hit, int button, int shift);
    // MouseUp, except for the right button (its click raised MouseDown already).
    void mouseUp(const DCubeHit& hit, int button, int shift);
    void mouseMove(const DCubeHit& hit, int button, int shift);
    void doubleClick(const DCubeHit& hit);
    // A field dragged to an area and a place in it; AfterLayout.
    void moveField(const QString& name, int orientation, int position);
    // Items shown or hidden from a field's check list (by item index); AfterLayout.
    void showItems(const QString& name, const QVector<bool>& visible);

    // ---- For views -----------------------------------------------------------------------------
    // Areas' visible fields in position order.
    std::vector<DCubeField*> areaFields(int orientation, bool visibleOnly = true) const;
    DCubeField* findField(const QString& name) const;
    // The number of rows in the store, its bytes (for figures).
    std::size_t storeBytes() const;

protected:
    void fieldChanged(DCubeField& field, bool layout) override;
    void fieldPositionSet(DCubeField& field, int position) override;
    void fieldOrientationSet(DCubeField& field, int orientation) override;

private:
    bool ensureComputed();
    void readData();
    void rebuildItems();
    void bindColumn(DCubeField& field, int column);
    DCubeField& addField(const QString& name, const QString& caption, int orientation);
    void removeFields(int orientation);  // 0: all
    void renumber(int orientation);
    void invalidate();
    QString itemCaption(DCubeField* field, int item) const;

    QString name_;
    std::vector<std::shared_ptr<DCubeField>> fields_;
    std::unique_ptr<DCubeFields> all_, rows_, cols_, data_, pages_;
    std::unique_ptr<DCubeStore> store_;
    std::unique_ptr<DCubeLayout> layout_;
    QHash<const DCubeField*, int> columnOf_;
    QHash<const DCubeField*, std::vector<int>> itemOfId_;
    bool read_ = false;
    bool dirty_ = true;
    bool staleData_ = false;
    bool computing_ = false;
    QHash<int, double> colWidths_;

    std::weak_ptr<dao::Database> db_;
    int connectType_ = dcConnectFile;
    QString connect_;
    QString databaseName_;
    int options_ = 0;
    int odbc_ = 0;
    QString recordSource_;
    bool build_ = false;
    bool autoRefresh_ = false;
    bool visible_ = true;
    SSFontSpec font_, headingsFont_, totalsFont_;
    std::uint32_t totalsBackColor_ = 0x00E0E0E0;
    QString printHeading_;

    int selStartCol_ = 0, selStartRow_ = 0, selEndCol_ = 0, selEndRow_ = 0;
    DCubeHit mouse_;
};
