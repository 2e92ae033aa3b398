// The logic of the two list pickers: frmSelectRecord, which offers the stored records that a new record
// may duplicate ("&Use this record", "&Create New", "Cancel"), and frmSelectContact, which lets the user
// select one record of the main entity ("Select", "Cancel"). The grid is driven by the framework's list
// control made through the object factory ("KGUI_IShowResults"), with NoClicks set so that a double
// click picks the row instead of opening the record.
#pragma once

#include "contacts/records/ISelectRecord.h"
#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Event.h"
#include "platform/runtime/Object.h"
#include <QRect>
#include <QString>

namespace Clientbook {

class IRecordPickerView;

class RecordPickerPresenter : public ISelectRecord {
public:
    enum class Kind { SelectRecord, SelectContact };

    // The view is not owned; it outlives the presenter.
    RecordPickerPresenter(Kind kind, IRecordPickerView* view);
    ~RecordPickerPresenter() override;

    bool OK_Pressed = false;    // how the window was left: a record or Create New chosen
    OP_ExpressionsPtr mFixed;   // the chosen record's items, or nothing

    // frmSelectRecord: the records of entName that Fixed selects; 18000 "Request cancelled" unless the
    // user chose a record or Create New.
    void ShowList(const QString& entName, const OP_ExpressionsPtr& Fixed) override;
    // frmSelectContact: the main entity's records that Fixed selects; 18000 unless one was selected.
    void ShowContacts(const OP_ExpressionsPtr& Fixed);

    // The buttons (cmdLink also by a double click on the grid).
    void cmdLink();
    void cmdCreateNew();
    void cmdCancel();

    // The three lines above the grid of frmSelectRecord.
    static QString Explanation(const OP_ExpressionsPtr& Fixed);

    // Places of the controls of frmSelectRecord for a window of the given inner size, in twips.
    struct Layout {
        QRect grid, treatSame, buttons;  // buttons: the shared top and the height of the row
    };
    static Layout Arrange(int width, int height, const QRect& grid, int buttonHeight, int treatSameHeight,
                          bool treatSameVisible);
    // frmSelectContact: only the grid's width follows the window.
    static int ContactGridWidth(int width, int gridLeft) { return width - 2 * gridLeft - 100; }

    // ---- ISelectRecord
    void setTreatSameVisible(bool visible) override;
    bool TreatSameChecked() const override;
    OP_ExpressionsPtr Fixed() const override { return mFixed; }

    // The list control while the window is shown (nothing before and after).
    const rt::ObjectPtr& ListControl() const { return list_; }

private:
    void show(const QString& entity, const OP_ExpressionsPtr& Fixed, bool explain);
    OP_ExpressionsPtr selectedItems() const;

    Kind kind_;
    IRecordPickerView* view_;
    rt::ObjectPtr list_;
    rt::Connection dblClick_;
};

}  // namespace Clientbook
