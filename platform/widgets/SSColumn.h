// One column of the data grid or combo: caption, width, visibility, locking, look and cell kind, and
// the cells of the row in context (the row being drawn, or the current row).
#pragma once

#include "platform/runtime/Variant.h"
#include "platform/widgets/SSGridHost.h"
#include <QString>
#include <QStringList>

// Cell kinds, numbered as the old control's Style property.
enum SSColumnStyle : int {
    ssStyleEdit = 0,
    ssStyleEditButton = 1,
    ssStyleCheckBox = 2,
    ssStyleComboBox = 3,  // a drop-down list
    ssStyleButton = 4,
};

enum SSColumnAlignment : int {
    ssCaptionAlignmentLeft = 0,
    ssCaptionAlignmentRight = 1,
    ssCaptionAlignmentCenter = 2,
};

class SSColumn {
public:
    SSColumn(SSGridHost* host, int index) : host_(host), index_(index) {}
    SSColumn(const SSColumn&) = delete;
    SSColumn& operator=(const SSColumn&) = delete;

    int Index() const { return index_; }  // position in the grid's columns, from 0

    const QString& Caption() const { return caption_; }
    void setCaption(const QString& v);
    const QString& Name() const { return name_; }
    void setName(const QString& v) { name_ = v; }
    const QString& DataField() const { return dataField_; }
    void setDataField(const QString& v) { dataField_ = v; }
    double Width() const { return width_; }  // twips
    void setWidth(double twips);
    bool Visible() const { return visible_; }
    void setVisible(bool v);
    bool Locked() const { return locked_; }
    void setLocked(bool v);
    int FieldLen() const { return fieldLen_; }  // maximum input length, 0 for none
    void setFieldLen(int v) { fieldLen_ = v < 0 ? 0 : v; }
    // text cut to FieldLen units, never between the two halves of a character outside the basic plane
    // (a half left at the limit by an earlier cut goes too).
    QString cutToFieldLen(const QString& text) const;
    int Alignment() const { return alignment_; }
    void setAlignment(int v);
    const QString& NumberFormat() const { return numberFormat_; }
    void setNumberFormat(const QString& v) { numberFormat_ = v; }
    int Style() const { return style_; }
    void setStyle(int v);
    bool ButtonsAlways() const { return buttonsAlways_; }  // the cell button shows in every row
    void setButtonsAlways(bool v);
    const QString& StyleSet() const { return styleSet_; }  // style set of the whole column
    void setStyleSet(const QString& v);
    const QString& HeadStyleSet() const { return headStyleSet_; }
    void setHeadStyleSet(const QString& v);
    bool Selected() const { return selected_; }  // chosen by a header click
    void setSelected(bool v);

    // Left edge in twips from the grid's left edge, as drawn now.
    double Left() const { return host_ ? host_->columnLeft(index_) : 0; }

    // The cell of the row in context.
    QString Text() const { return host_ ? host_->columnText(index_) : QString(); }
    void setText(const QString& v)
    {
        if (host_)
            host_->setColumnText(index_, v);
    }
    rt::Variant Value() const { return host_ ? host_->columnValue(index_) : rt::Variant(); }
    void setValue(const rt::Variant& v)
    {
        if (host_)
            host_->setColumnValue(index_, v);
    }
    // The style set of this column's cell in the row in context.
    void CellStyleSet(const QString& styleName)
    {
        if (host_)
            host_->setColumnCellStyle(index_, styleName);
    }
    QString CellStyle() const { return host_ ? host_->columnCellStyle(index_) : QString(); }
    // Cells of any row.
    QString CellText(const rt::Variant& bookmark) const { return host_ ? host_->columnCellText(index_, bookmark) : QString(); }
    rt::Variant CellValue(const rt::Variant& bookmark) const
    {
        return host_ ? host_->columnCellValue(index_, bookmark) : rt::Variant();
    }

    // Entries of the column's drop-down list.
    void RemoveAll();
    void AddItem(const QString& text);
    int ListCount() const { return int(list_.size()); }
    QString List(int index) const { return list_.value(index); }
    const QStringList& listItems() const { return list_; }
    int ListIndex() const { return listIndex_; }  // the chosen entry, -1 for none
    void setListIndex(int index);

    void setIndex(int index) { index_ = index; }
    void detach() { host_ = nullptr; }
    // Width set by the view after the user dragged the column's edge: no notice back to the view.
    void setWidthFromView(double twips) { width_ = twips; }

private:
    void changed(SSGridHost::ColumnChange what)
    {
        if (host_)
            host_->columnChanged(index_, what);
    }

    SSGridHost* host_;
    int index_;
    QString caption_;
    QString name_;
    QString dataField_;
    double width_ = 1200;
    bool visible_ = true;
    bool locked_ = false;
    int fieldLen_ = 0;
    int alignment_ = ssCaptionAlignmentLeft;
    QString numberFormat_;
    int style_ = ssStyleEdit;
    bool buttonsAlways_ = false;
    QString styleSet_;
    QString headStyleSet_;
    bool selected_ = false;
    QStringList list_;
    int listIndex_ = -1;
};
