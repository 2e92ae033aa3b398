// The control object of the data-widgets combo in unbound mode: it shows a data member's value, lists
// the values the field can take when the list drops down (rows read by bookmark from the field's
// value list), opens the list on the member's current value, jumps to the first row beginning with a
// typed character while the list is open, completes what the user types, and writes the chosen or
// typed value back when the user leaves the combo, closes the list or presses Enter.
//
// A text that cannot be converted is reported as a text box reports it (the focus stays, a second
// attempt in the same second restores the stored value); the member keeps its value.
#pragma once

#include "datalib/engine/QX_IRecordset.h"
#include "framework/core/KGUI_IGetTips.h"
#include "platform/runtime/Event.h"
#include "platform/runtime/Object.h"
#include "platform/zant_gui/KGUI_IControlObject.h"
#include <vector>
#include <memory>

class KGUI_BoundControl;
class QX_DataMember;
class SSDBCombo;
class SSRowBuffer;

class KGUI_CtlObjSherCombo : public rt::Object, public KGUI_IControlObject, public KGUI_IGetTips {
public:
    static std::shared_ptr<KGUI_CtlObjSherCombo> create() { return std::make_shared<KGUI_CtlObjSherCombo>(); }
    ~KGUI_CtlObjSherCombo() override;

    // Red, for a member in error.
    static constexpr std::uint32_t kErrorColour = 0x000000FFu;
    // Rows scanned at most when the list opens.
    static constexpr int kScanLimit = 4000;
    // Rows visited at most by one typed character.
    static constexpr int kTypeAheadLimit = 200;

    void Connect(const rt::ObjectPtr& Field, const KGUI_WindowPtr& ctl) override;
    void Disconnect() override;
    QString Name() const override;
    void Refresh() override;
    QString GetTips() override;

    // The most characters the combo takes (32000 until bound).
    int MaxTextLength() const { return maxLength_; }
    // The list's record set while the list is filled; nothing before.
    QX_IRecordsetPtr ListRecordSet() const { return rs_; }

    // The combo's events.
    void FillList();
    void ReadRows(SSRowBuffer& buffer, const rt::Variant& start, bool readPriorRows);
    void KeyPress(int& keyAscii);
    void KeyDown(int& keyCode, int shift);
    void TextChanged();
    void Commit();

    QString className() const override { return QStringLiteral("KGUI_CtlObjSherCombo"); }
    const rt::MemberTable* memberTable() const override;

private:
    QString columnText(int column) const;  // field (from 1) of the record set's current row
    int firstVisibleColumn() const;        // from 0
    void typeAhead(QChar typed);

    std::shared_ptr<QX_DataMember> mField;
    KGUI_WindowPtr handle_;
    std::shared_ptr<KGUI_BoundControl> ctl_;
    std::shared_ptr<SSDBCombo> cmb;
    QString lastShown_;
    int maxLength_ = 32000;
    QX_IRecordsetPtr rs_;
    bool typed_ = false;
    long long lastRejected_ = -1;
    rt::ScopedConnection refreshScreen_;
    std::vector<rt::ScopedConnection> comboEvents_;
};
