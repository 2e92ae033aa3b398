/*
 * Drives the home screen from the rows of the global "MenuRecordSet". The rows are read into a
 * plain snapshot, from which come the departments, the buttons of the selected department and the
 * path of captions that leads to a command. Init fills the per-slot arrays, which count from 1,
 * then settles which departments are visible, and only then shows the first of them. A click on a
 * command merely stores its tag, and the timer runs it later. View calls run with their errors
 * ignored, so one failing control does not stop the rest of the screen.
 */
#include "contacts/app/SwitchboardPresenter.h"

#include "common/Proc.h"
#include "contacts/app/LibraryState.h"
#include "contacts/app/modGlobals.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/engine/QX_RSEdit.h"
#include "platform/runtime/AccessKeys.h"
#include "platform/runtime/Product.h"
#include "platform/runtime/RuntimeError.h"
#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace Clientbook {

namespace {

// A missing column, Null and an empty value all give an empty text; isNull lets the caller tell
// them from a stored value.
QString switchboardText(const QX_DataMembersPtr& fields, const char* column, bool* isNull = nullptr)
{
    const QX_DataMemberPtr m = fields ? fields->item(QLatin1String(column)) : nullptr;
    const rt::Variant v = m ? m->Value() : rt::Variant();
    if (isNull)
        *isNull = !m || v.isNull() || v.isEmpty();
    return v.isNull() || v.isEmpty() ? QString() : v.toString();
}

using SwitchboardMenuRow = SwitchboardPresenter::MenuRow;
using SwitchboardMenuRows = SwitchboardPresenter::MenuRows;

// The rows of an in-memory record set, read by row and column: no row is made current, so that the
// members of all its columns are not filled for every row. False when the set is no such set.
bool readMemoryRows(const std::shared_ptr<QX_IRecordset>& rs, SwitchboardMenuRows& out)
{
    const auto memory = std::dynamic_pointer_cast<QX_RSEdit>(rs);
    if (!memory)
        return false;
    // Columns are looked up once for the whole set instead of once per row. A number above 0 means
    // the column exists.
    const int menu = memory->ColumnNumber(QStringLiteral("Menu")), menuItem = memory->ColumnNumber(QStringLiteral("MenuItem")),
              caption = memory->ColumnNumber(QStringLiteral("Caption")), title = memory->ColumnNumber(QStringLiteral("Title")),
              command = memory->ColumnNumber(QStringLiteral("Command")), params = memory->ColumnNumber(QStringLiteral("Params")),
              helpId = memory->ColumnNumber(QStringLiteral("HelpId")),
              picture = memory->ColumnNumber(QStringLiteral("Picture_FileName"));
    const long count = memory->RecordCount();
    // The flags stay unset for a set without rows, which matches the cursor walk in
    // readSwitchboardRows: it sets them on its first row.
    if (count > 0) {
        out.hasHelpId = helpId > 0;
        out.hasPicture = picture > 0;
    }
    out.rows.reserve(count);
    // A missing column reads as Null.
    auto text = [&](long row, int column, bool* isNull = nullptr) {
        const rt::Variant v = memory->valueAt(row, column);
        const bool none = column <= 0 || v.isNull() || v.isEmpty();
        if (isNull)
            *isNull = none;
        return v.isNull() || v.isEmpty() ? QString() : v.toString();
    };
    for (long r = 1; r <= count; ++r) {
        SwitchboardMenuRow row;
        row.menu = text(r, menu);
        row.menuItem = text(r, menuItem);
        row.caption = text(r, caption);
        row.title = text(r, title);
        // Kept apart from the text because enableMenus does not let a row without a command make a
        // department visible.
        row.command = text(r, command, &row.commandNull);
        row.params = text(r, params);
        row.helpId = text(r, helpId);
        row.pictureFile = text(r, picture);
        out.rows << row;
    }
    return true;
}

// All rows of "MenuRecordSet" from its first, in its order.
SwitchboardMenuRows readSwitchboardRows()
{
    SwitchboardMenuRows out;
    const auto rs = std::dynamic_pointer_cast<QX_IRecordset>(QX_LibGlobals2::QX_GetGlobal(QStringLiteral("MenuRecordSet")));
    if (!rs)
        return out;
    // Set before reading, so an empty or partly read set still counts as available. showDepartment
    // relies on the difference: without a set it keeps the old buttons, with an empty one it
    // clears them.
    out.available = true;
    rt::tryRun([&] {
        if (readMemoryRows(rs, out))
            return;
        // This path moves the shared record set itself and leaves it at its end.
        rs->MoveFirst();
        bool first = true;
        while (!rs->Eof()) {
            const QX_DataMembersPtr f = rs->Fields();
            if (first) {
                out.hasHelpId = f && f->item(QStringLiteral("HelpId"));
                out.hasPicture = f && f->item(QStringLiteral("Picture_FileName"));
                first = false;
            }
            SwitchboardMenuRow row;
            row.menu = switchboardText(f, "Menu");
            row.menuItem = switchboardText(f, "MenuItem");
            row.caption = switchboardText(f, "Caption");
            row.title = switchboardText(f, "Title");
            row.command = switchboardText(f, "Command", &row.commandNull);
            row.params = switchboardText(f, "Params");
            row.helpId = switchboardText(f, "HelpId");
            row.pictureFile = switchboardText(f, "Picture_FileName");
            out.rows << row;
            rs->MoveNext();
        }
    });
    return out;
}

bool sameSwitchboardName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

void executeSwitchboardCommand(const QString& command, const QString& parameter)
{
    if (const auto handler = QX_LibGlobals::QX_CommandHandler())
        handler->Execute(command, parameter);
}

// Indexed by slot number minus 1, as are the captions below; both arrays need at least
// kDepartmentControls entries.
const char* const kDefaultDepartmentMenus[] = {
    "Menu_Dynamic_Sale", "Menu_Dynamic_Database", "Menu_Dynamic_Marketing", "Menu_Dynamic_Reports*", "Menu_Dynamic_5",
    "Menu_Dynamic_6",    "Menu_Dynamic_7",        "Menu_Dynamic_DataExchange", "Menu_Dynamic_Setup"};

const char* const kDefaultDepartmentCaptions[] = {"Sales", "Filing", "Mail Merge", "Analysis", "Set-up",
                                                  "Set-up", "Set-up", "Data Links", "Set-up"};

}  // namespace

// Tries the matching rows in menu order and climbs from each to its department. The first one that
// gets there with at least one button on the way wins; otherwise an empty Place is returned.
SwitchboardPresenter::Place SwitchboardPresenter::PlaceOf(const std::function<bool(const QString&, const QString&)>& matches)
{
    const SwitchboardMenuRows menu = readSwitchboardRows();
    const QString departments = QStringLiteral("Menu_Switchboard");
    // The row that leads to the row: its sub-menu's button, the department, or a "cmdExec" button that
    // runs it by name. The walk stops after a few levels so that a loop of rows cannot hold it.
    auto parentOf = [&](const SwitchboardMenuRow& row) -> const SwitchboardMenuRow* {
        // A row of "Menu_Orders" belongs to the row whose MenuItem is "Orders", provided that row
        // is a department or opens a sub-menu. This link is preferred; the "cmdExec" search below
        // runs only when it finds nothing.
        for (const SwitchboardMenuRow& r : menu.rows) {
            if (sameSwitchboardName(QStringLiteral("Menu_") + r.menuItem, row.menu) &&
                (sameSwitchboardName(r.menu, departments) || sameSwitchboardName(r.command, QStringLiteral("ShowSwitchboard2")) ||
                 sameSwitchboardName(r.command, QStringLiteral("ShowSwitchboard3"))))
                return &r;
        }
        for (const SwitchboardMenuRow& r : menu.rows)
            if (sameSwitchboardName(r.command, QStringLiteral("cmdExec")) && sameSwitchboardName(r.params.trimmed(), row.menuItem))
                return &r;
        return nullptr;
    };
    for (const SwitchboardMenuRow& row : menu.rows) {
        if (!matches(row.command, row.params))
            continue;
        Place place;
        const SwitchboardMenuRow* at = &row;
        // Take "New" in Menu_Orders, "Orders" in Menu_Dynamic_Sale and the department "Sales". The
        // climb puts "New" and then "Orders" at the front, giving Orders, New, and ends with the
        // department Sales. At most six rows are visited.
        for (int depth = 0; at && depth < 6; ++depth) {
            if (sameSwitchboardName(at->menu, departments)) {
                place.department = at->caption;
                break;
            }
            // A row run by a "cmdExec" button is named by that button alone.
            const SwitchboardMenuRow* up = parentOf(*at);
            if (!(up && sameSwitchboardName(up->command, QStringLiteral("cmdExec"))))
                place.buttons.prepend(at->caption);
            at = up;
        }
        // A match that is itself a department row has no buttons and is passed over.
        if (place.found() && !place.buttons.isEmpty())
            return place;
    }
    return {};
}

QString SwitchboardPresenter::NoticeText()
{
    return rt::Product::Title() + QStringLiteral(": customers, contacts and sales.\n") + rt::Product::Licence();
}

QString SwitchboardPresenter::WebAddress() { return QStringLiteral("https://clientbook.example.org/"); }

void SwitchboardPresenter::Init()
{
    rt::tryRun([&] {
        // These defaults remain in use when the menu set turns out to be empty. Captions are
        // filled only where blank, so a repeated Init keeps those already read.
        for (int i = 1; i <= kDepartmentControls; ++i) {
            menuNames_[i] = QLatin1String(kDefaultDepartmentMenus[i - 1]);
            if (captions_[i].isEmpty())
                captions_[i] = QLatin1String(kDefaultDepartmentCaptions[i - 1]);
        }
        view_->setNotice(NoticeText());
        // 0 means none found yet. enableMenus sets it only from 0, so without this reset a second
        // Init would keep the old first department.
        firstDepartment_ = 0;
    });

    const SwitchboardMenuRows menu = readSwitchboardRows();
    rt::tryRun([&] {
        if (menu.rows.isEmpty())
            return;
        // The default names must go first: a menu with only three departments would otherwise keep
        // defaults in the slots from 4 on.
        for (int s = 1; s <= kSlots; ++s)
            menuNames_[s].clear();
        int i = 1;
        const QString folder = LibraryState::instance().ApplicationFolder;
        for (const SwitchboardMenuRow& row : menu.rows) {
            if (i > kDepartments)
                break;
            if (!sameSwitchboardName(row.menu, QStringLiteral("Menu_Switchboard")))
                continue;
            // MenuItem "Dynamic_Sale" gives the menu name "Menu_Dynamic_Sale", which the rows of
            // that department carry in their Menu column.
            menuNames_[i] = QStringLiteral("Menu_") + row.menuItem;
            // Slots past the controls keep their menu name but get no caption, title or picture.
            if (i <= kDepartmentControls) {
                captions_[i] = row.caption;
                titles_[i] = row.title;
                rt::tryRun([&] { view_->setDepartment(i, row.caption, row.title); });
                if (menu.hasPicture) {
                    const QString file = PictureFile(folder, row.pictureFile);
                    if (!file.isEmpty())
                        rt::tryRun([&] { view_->setDepartmentPicture(i, file); });
                }
            }
            ++i;
        }
    });
    // The rows read above serve the enabling pass and the first department too.
    rt::tryRun([&] { enableMenus(menu); });
    rt::tryRun([&] {
        if (!view_->isShown())
            view_->showMaximised();
    });
    // Depends on enableMenus having run, since that is what sets firstDepartment_.
    rt::tryRun([&] { showDepartment(firstDepartment_, menu); });

    rt::tryRun([&] {
        // A filled "UsedDB" means the welcome was already given. The value is inserted as the last
        // step, and if that fails the parameter stays blank and the next start welcomes the user
        // again.
        if (!Proc::IsBlank(modGlobals::GetParameter(QStringLiteral("UsedDB"))))
            return;
        rt::runIgnoringErrors({
            [] { executeSwitchboardCommand(QStringLiteral("cmdDisplayTips"), QString()); },
            [] { Proc::WriteLog(QStringLiteral("cmdDisplayTips")); },
            [&] { view_->showWelcome(); },
            [] {
                if (const auto db = QX_LibGlobals::DB_Database())
                    db->Execute(QStringLiteral("INSERT INTO ZuRez_Parameters (ParamName, ParamValue) VALUES('UsedDB','Yes')"));
            },
        });
    });
    rt::tryRun([&] {
        if (modGlobals::GetParameter(QStringLiteral("IsReplica")).toString().compare(QStringLiteral("Yes"), Qt::CaseInsensitive) == 0)
            modGlobals::ShowMessage(QStringLiteral("This database is a replica. You can modify the data") + QLatin1Char('\n') +
                                        QStringLiteral("but not add new records"),
                                    0);
    });
}

// Reads the rows afresh but does not reset firstDepartment_, so a first department already found
// stays as it is.
void SwitchboardPresenter::EnableMenus() { enableMenus(readSwitchboardRows()); }

// A department is visible when its menu has at least one row with a command other than a caption
// row. One such row is enough, so the search stops there.
void SwitchboardPresenter::enableMenus(const MenuRows& menu)
{
    for (int i = 1; i <= kDepartments; ++i) {
        bool shown = false;
        if (!menuNames_[i].trimmed().isEmpty()) {
            for (const SwitchboardMenuRow& row : menu.rows) {
                // The pop-up and the framework spell the caption rows "MenuCaption": both count alike.
                if (sameSwitchboardName(row.menu, menuNames_[i]) && !row.commandNull &&
                    !sameSwitchboardName(row.command, QStringLiteral("Menu_Caption")) &&
                    !sameSwitchboardName(row.command, QStringLiteral("MenuCaption"))) {
                    shown = true;
                    break;
                }
            }
        }
        if (shown && firstDepartment_ == 0)
            firstDepartment_ = i;
        if (i <= kDepartmentControls)
            rt::tryRun([&] { view_->setDepartmentVisible(i, shown); });
        // Recorded for slots without a control too, because LaidOutDepartments counts from this
        // array.
        visible_[i] = shown;
    }
    departmentCount_ = kDepartments;
}

void SwitchboardPresenter::ShowDepartment(int number) { showDepartment(number, readSwitchboardRows()); }

void SwitchboardPresenter::showDepartment(int number, const MenuRows& menu)
{
    // A sub-menu window still open would belong to the department being left.
    rt::tryRun([&] { view_->unloadSwitchboard2(); });
    selected_ = number;
    rt::tryRun([&] { view_->setSelectedDepartment(number); });
    rt::tryRun([&] {
        // A number outside the department controls, such as 0 when no department is visible, gets
        // an empty caption instead of reading past the arrays.
        const QString caption = number >= 1 && number <= kDepartmentControls ? captions_[number] : QString();
        QString title = number >= 1 && number <= kDepartmentControls ? titles_[number] : QString();
        // A blank title is made from the caption: "Sales" becomes "Sales Department".
        if (title.trimmed().isEmpty())
            title = caption + QStringLiteral(" Department");
        view_->setTitle(title);
    });

    // Without a record set the earlier buttons stay, although selection and title have already
    // changed.
    if (!menu.available)
        return;
    buttons_.clear();
    const QString menuName = MenuName(number);
    // i counts the slots on screen, headings included; j counts only real buttons, so a heading
    // uses up no digit.
    int i = 0;
    int j = 0;
    // Digits name the first nine buttons; from the tenth on, a letter of the button's label that neither
    // the digits nor the menu bar hold.
    QString taken = QStringLiteral("123456789");
    // If the menu bar's keys cannot be read, only the digits are kept out of the choice.
    rt::tryRun([&] { taken += view_->takenAccessKeys(); });
    for (int r = 0; r < menu.rows.size(); ++r) {
        const SwitchboardMenuRow& row = menu.rows[r];
        if (!sameSwitchboardName(row.menu, menuName))
            continue;
        SwitchboardButton b;
        b.index = i;
        b.label = row.caption;
        if (!sameSwitchboardName(row.command, QStringLiteral("ShowDelimiter"))) {
            b.caption = rt::AccessKeys::Numbered(j + 1);
            // j is still the number of buttons before this one, so 9 means the tenth.
            if (j >= 9) {
                b.label = rt::AccessKeys::Marked(row.caption, taken);
                b.labelKey = true;
            }
            b.tag = row.menuItem;
            ++j;
        } else {
            // Only the next row is looked at, so the rows of one menu must lie together in the
            // set. A heading with nothing of its menu after it is dropped and ends the list; the
            // test also keeps the read of row r + 1 below within the list.
            const bool last = r + 1 >= menu.rows.size() || !sameSwitchboardName(menu.rows[r + 1].menu, menuName);
            if (last)
                break;
            // Skipping leaves i unchanged. For heading A, heading B, button X, heading C the
            // result is B in slot 0 and X in slot 1 as button number 1; A and C are not shown.
            if (sameSwitchboardName(menu.rows[r + 1].command, QStringLiteral("ShowDelimiter")))
                continue;  // the next heading takes this slot
            b.heading = true;
            b.labelPoints = 14;
            // A heading without text still takes its slot, which leaves a gap between groups.
            if (row.caption.trimmed().isEmpty())
                b.labelVisible = false;
            else
                b.label = QLatin1Char(' ') + row.caption + QLatin1Char(' ');
        }
        if (menu.hasHelpId && !row.helpId.trimmed().isEmpty()) {
            b.helpVisible = true;
            b.helpTag = row.helpId;
        }
        buttons_ << b;
        ++i;
    }
    rt::tryRun([&] { view_->showCommands(buttons_); });
}

void SwitchboardPresenter::Command_Click(const QString& tag)
{
    rt::tryRun([&] { view_->unloadWelcome(); });
    rt::tryRun([&] { view_->unloadSwitchboard2(); });
    // Only one command can wait: a second click before the timer fires replaces the first.
    pending_ = tag;
}

void SwitchboardPresenter::Timer1_Timer()
{
    if (pending_.trimmed().isEmpty())
        return;
    // Copied and cleared before running. If the timer fires again while the command is busy it
    // finds nothing to repeat, and a click made meanwhile is not wiped out afterwards.
    const QString command = pending_;
    pending_.clear();
    rt::tryRun([&] { executeSwitchboardCommand(command, QString()); });
}

void SwitchboardPresenter::cmdHelp_Click(const QString& helpTag)
{
    // Help may let further clicks in while it runs; these are dropped. Errors are swallowed by
    // tryRun, so the flag is cleared after a failure as well.
    if (helpBusy_)
        return;
    helpBusy_ = true;
    rt::tryRun([&] { executeSwitchboardCommand(QStringLiteral("HelpContext"), helpTag); });
    helpBusy_ = false;
}

QString SwitchboardPresenter::PictureFile(const QString& programFolder, const QString& name)
{
    QString n = name.trimmed();
    // Done before the checks, so that they need to know only one separator.
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (n.isEmpty() || programFolder.trimmed().isEmpty())
        return {};
    // Only names inside the program folder: no absolute path, no drive, no climbing out.
    if (n.startsWith(QLatin1Char('/')) || (n.size() >= 2 && n.at(1) == QLatin1Char(':')) || n.contains(QChar(0)))
        return {};
    // Whole parts are compared: "img/../a.bmp" is refused, while "a..b.bmp" passes.
    const QStringList parts = n.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.contains(QStringLiteral("..")))
        return {};
    const QFileInfo folder(programFolder);
    // The canonical path is empty when the folder does not exist.
    const QString root = folder.canonicalFilePath();
    if (root.isEmpty())
        return {};
    const QFileInfo file(QDir(root).filePath(parts.join(QLatin1Char('/'))));
    // Resolves symbolic links, so a link inside the folder that points elsewhere fails the prefix
    // test. The added slash keeps "/app2/a.bmp" from matching the root "/app".
    const QString real = file.canonicalFilePath();
    if (real.isEmpty() || !file.isFile() || !real.startsWith(root + QLatin1Char('/')))
        return {};
    return real;
}

SwitchboardPresenter::DepartmentLayout SwitchboardPresenter::LayoutDepartments(int panelWidth, int panelHeight,
                                                                               int labelHeight, int visibleCount)
{
    // Panel 1500 by 6300, labels 300 high: four departments give 6100 / 4 = 1525, rounded down to
    // a pitch of 1500, pictures of 1000 and a first top of 50. Two give 3050, cut to 1800 so that
    // they do not drift apart, and a first top of 500.
    DepartmentLayout l;
    if (visibleCount <= 0)
        return l;
    int pitch = (panelHeight - 200) / visibleCount;
    // The double remainder rounds down to a multiple of 50 for negative values too: -30 becomes
    // -50, where a plain % would give 0.
    pitch -= ((pitch % 50) + 50) % 50;
    // The label and a margin of 100 are kept even if the departments then need more than the
    // panel's height; the picture size is 0 in that case.
    if (pitch < labelHeight + 100)
        pitch = labelHeight + 100;
    int picture = std::min(pitch - labelHeight - 100, panelWidth * 2 / 3);
    if (pitch > picture + labelHeight + 500)
        pitch = picture + labelHeight + 500;
    l.pitch = pitch;
    l.pictureSize = picture;
    l.firstTop = std::min((panelHeight - 200 - visibleCount * pitch) / 2, 500);
    l.valid = true;
    return l;
}

int SwitchboardPresenter::LaidOutDepartments() const
{
    int n = 0;
    // Init fills the slots without gaps, so the first blank name ends the list. Hidden departments
    // are stepped over, not counted.
    for (int s = 1; s <= kSlots && !menuNames_[s].trimmed().isEmpty(); ++s)
        if (visible_[s])
            ++n;
    return n;
}

int SwitchboardPresenter::ArrangeStep(int panelHeight, int firstTop, int buttons)
{
    if (buttons <= 0)
        return 0;
    // Panel 7000 and first top 600 leave 5500: ten buttons stand 550 apart, while four would get
    // 1375 and are held at 750.
    return std::min((panelHeight - firstTop - 900) / buttons, 750);
}

}  // namespace Clientbook
