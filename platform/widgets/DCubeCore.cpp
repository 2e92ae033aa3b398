/*
 * Keeps the state of a pivot grid apart from any view: the fields, the rows read, the computed
 * layout, the selection and the last mouse position. Changes to fields do not compute anything;
 * they go through invalidate(), which sets dirty_ and notifies the view, and the next grid query
 * runs ensureComputed(). That step reads again if needed, makes missing items and hands the layout
 * one Input built from the fields. columnOf_ (field to store column) and itemOfId_ (value id to
 * item index) link the store to the fields and must change together with fields_. Grid queries
 * then translate a column number into a layout entry and a data field.
 */
#include "platform/widgets/DCubeCore.h"
#include "platform/dao/Backend.h"
#include "platform/dao/Database.h"
#include "platform/dao/JetFormat.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/widgets/DCubeLayout.h"
#include "platform/widgets/DCubeStore.h"
#include <algorithm>
#include <cmath>

namespace {

const QString& dcubeTotalText()
{
    static const QString text = QStringLiteral("Total");
    return text;
}

// Tells a SELECT statement from a table's name. The word must stand alone: "select * from T" and
// "SELECT(" count as statements, while "Selections" has an "i" at index 6 and is taken as a table.
// The size test comes first because at(6) needs a seventh character.
bool dcubeIsStatement(const QString& source)
{
    const QString t = source.trimmed();
    return t.startsWith(QStringLiteral("SELECT"), Qt::CaseInsensitive) &&
           (t.size() == 6 || t.at(6).isSpace() || t.at(6) == QLatin1Char('('));
}

// Order of the areas in a record source the handler builds: rows, columns, pages, then data.
int dcubeAreaRank(int orientation)
{
    // The orientation codes run column, row, data, page, so they cannot serve as the sort key
    // themselves.
    switch (orientation) {
    case dcRow: return 0;
    case dcColumn: return 1;
    case dcPage: return 2;
    default: return 3;
    }
}

}  // namespace

DCubeCore::DCubeCore(const QString& name)
    : name_(name), store_(std::make_unique<DCubeStore>()), layout_(std::make_unique<DCubeLayout>())
{
    // The five field lists own nothing. Each call of list rebuilds its result from fields_, so one
    // field shows up both in the list of all fields and in its area's, and moving it between areas
    // needs no bookkeeping here. An area's add ignores the orientation it is passed and uses its
    // own.
    auto area = [this](int orientation) {
        DCubeFields::Source s;
        s.list = [this, orientation] { return areaFields(orientation, false); };
        s.add = [this, orientation](const QString& n, const QString& c, int) -> DCubeField& {
            return addField(n, c, orientation);
        };
        s.removeAll = [this, orientation] { removeFields(orientation); };
        return std::make_unique<DCubeFields>(std::move(s));
    };
    DCubeFields::Source s;
    s.list = [this] {
        std::vector<DCubeField*> v;
        for (const auto& f : fields_)
            v.push_back(f.get());
        return v;
    };
    s.add = [this](const QString& n, const QString& c, int o) -> DCubeField& { return addField(n, c, o); };
    // Orientation 0 stands for no area; removeFields takes it as "every field".
    s.removeAll = [this] { removeFields(0); };
    all_ = std::make_unique<DCubeFields>(std::move(s));
    rows_ = area(dcRow);
    cols_ = area(dcColumn);
    data_ = area(dcData);
    pages_ = area(dcPage);
}

DCubeCore::~DCubeCore()
{
    // Fields are shared pointers and may outlive the control, yet they were built with this object
    // as their host, so each is detached while the host still exists.
    for (const auto& f : fields_)
        f->detach();
}

// ---- Fields ---------------------------------------------------------------------------------------

std::vector<DCubeField*> DCubeCore::areaFields(int orientation, bool visibleOnly) const
{
    std::vector<DCubeField*> v;
    for (const auto& f : fields_)
        if (f->Orientation() == orientation && (!visibleOnly || f->Visible()))
            v.push_back(f.get());
    // The sort is stable, so fields with equal positions stay in the order they were added.
    std::stable_sort(v.begin(), v.end(), [](DCubeField* a, DCubeField* b) { return a->position() < b->position(); });
    return v;
}

DCubeField* DCubeCore::findField(const QString& name) const
{
    // Names are compared without regard to case; with duplicates the field added first wins.
    for (const auto& f : fields_)
        if (f->Name().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

DCubeField& DCubeCore::addField(const QString& name, const QString& caption, int orientation)
{
    auto f = std::make_shared<DCubeField>(static_cast<DCubeField::Host*>(this), name, caption.isEmpty() ? name : caption, orientation);
    // The count is taken before the field joins fields_, so it is the next free position: with two
    // fields in the area at 0 and 1, the new one gets 2.
    f->placeAt(orientation, int(areaFields(orientation, false).size()));
    fields_.push_back(f);
    // With rows already read, a field whose name is a column of the store can be bound at once.
    // Otherwise only a new read can supply it, and that is requested only under AutoDataRefresh;
    // without it the field stays without a column until RefreshData.
    if (read_) {
        const int col = store_->columnOf(name);
        if (col >= 0)
            bindColumn(*f, col);
        else if (autoRefresh_)
            staleData_ = true;
    }
    invalidate();
    return *f;
}

void DCubeCore::removeFields(int orientation)
{
    std::vector<std::shared_ptr<DCubeField>> kept;
    for (auto& f : fields_) {
        if (orientation == 0 || f->Orientation() == orientation) {
            // Both tables are keyed by the field's raw address. An entry left behind would be
            // picked up by a later field allocated at the same address.
            f->detach();
            columnOf_.remove(f.get());
            itemOfId_.remove(f.get());
        } else {
            kept.push_back(f);
        }
    }
    fields_ = std::move(kept);
    // The last result still refers to the fields just dropped, so it goes now and not at the next
    // computation.
    layout_->clear();
    invalidate();
}

// Closes the gaps in an area while keeping its order: positions 0, 2, 1073741824 become 0, 1, 2.
void DCubeCore::renumber(int orientation)
{
    int i = 0;
    for (DCubeField* f : areaFields(orientation, false))
        f->placeAt(orientation, i++);
}

// The position counts places in the list without the field itself. Moving A to 1 in A, B, C first
// leaves B, C and then gives B, A, C; a position of 9 is clamped to 2 and puts A last. All fields
// of the area are renumbered from 0 afterwards.
void DCubeCore::fieldPositionSet(DCubeField& field, int position)
{
    auto list = areaFields(field.Orientation(), false);
    list.erase(std::remove(list.begin(), list.end(), &field), list.end());
    position = std::clamp(position, 0, int(list.size()));
    list.insert(list.begin() + position, &field);
    for (size_t i = 0; i < list.size(); ++i)
        list[i]->placeAt(field.Orientation(), int(i));
    invalidate();
}

void DCubeCore::fieldOrientationSet(DCubeField& field, int orientation)
{
    const int old = field.Orientation();
    if (old == orientation)
        return;
    // A position beyond any real one sorts the field to the end of its new area; the renumbering
    // then turns it into the next ordinary number. The old area is renumbered too, to close the
    // gap left there.
    field.placeAt(orientation, 1 << 30);
    renumber(old);
    renumber(orientation);
    invalidate();
}

// A change that affects the layout forces a recomputation; any other only asks the view to draw
// again.
void DCubeCore::fieldChanged(DCubeField&, bool layout)
{
    if (layout)
        invalidate();
    else
        ViewUpdate.raise(vcLook);
}

void DCubeCore::invalidate()
{
    // The flag is set before the view is told, so a handler that queries the grid straight away
    // gets it recomputed. Several changes in a row without a query cost one computation.
    dirty_ = true;
    ViewUpdate.raise(vcGrid);
}

// ---- Data ---------------------------------------------------------------------------------------

void DCubeCore::setDatabase(std::shared_ptr<dao::Database> database) { db_ = database; }

void DCubeCore::RefreshData()
{
    readData();
    ensureComputed();
}

void DCubeCore::RefreshDisplay()
{
    ensureComputed();
    ViewUpdate.raise(vcLook);
}

// Reads the record source into the store and ties each field to a result column. It leaves the
// grid dirty; computing is left to ensureComputed().
void DCubeCore::readData()
{
    // Cleared before anything can fail, so a failing read is not repeated by every later
    // recomputation.
    staleData_ = false;
    // The database is held weakly: the control does not keep it alive, so it may have gone or been
    // closed since setDatabase.
    auto db = db_.lock();
    if (!db || !db->isOpen())
        rt::raise(91, QStringLiteral("DCube::RefreshData"), QStringLiteral("Object variable or With block variable not set"));
    if (recordSource_.trimmed().isEmpty())
        rt::raise(3078, QStringLiteral("DCube::RefreshData"), QStringLiteral("The record source is not set."));
    const QString sql =
        dcubeIsStatement(recordSource_) ? recordSource_ : db->backend()->selectAllFrom(recordSource_.trimmed());
    // The old bindings go before the read, and read_ stays false until it succeeds. If the read
    // raises, later computations give an empty grid instead of mixing fields with columns of
    // another result.
    columnOf_.clear();
    itemOfId_.clear();
    read_ = false;
    // Filled by the callback during the read and used after it to bind the fields.
    QHash<const DCubeField*, int> matched;
    auto measures = [this, &matched](const QStringList& names) {
        // Fields find their column by name; those that do not (expressions whose result column the
        // database names its own way) take the unclaimed columns in the order a record source lists
        // them: row, column, page, then data fields, each area by position.
        std::vector<bool> taken(size_t(names.size()), false);
        std::vector<DCubeField*> rest;
        for (const auto& f : fields_) {
            // A calculated field with a formula has no column in the result. If it took part, it
            // would claim one and shift the matching by order for the fields after it.
            if (f->Calculated() && f->Formula())
                continue;
            // An exact spelling wins; only without one is the case ignored, and then claimed
            // columns are skipped. A second field of the same name finds its column taken and
            // joins the rest.
            const int col = int(names.indexOf(f->Name(), 0) >= 0 ? names.indexOf(f->Name()) : -1);
            int found = col;
            if (found < 0)
                for (int i = 0; i < names.size(); ++i)
                    if (!taken[size_t(i)] && names[i].compare(f->Name(), Qt::CaseInsensitive) == 0) {
                        found = i;
                        break;
                    }
            if (found >= 0 && !taken[size_t(found)]) {
                taken[size_t(found)] = true;
                matched.insert(f.get(), found);
            } else {
                rest.push_back(f.get());
            }
        }
        std::stable_sort(rest.begin(), rest.end(), [](DCubeField* a, DCubeField* b) {
            const int ra = dcubeAreaRank(a->Orientation()), rb = dcubeAreaRank(b->Orientation());
            return ra != rb ? ra < rb : a->position() < b->position();
        });
        // For columns Region, Expr1, Expr2 with a row field Region, a column field "Month(d)" and
        // a data field "Sum(x)": Region claims 0 by name, then the column field takes 1 and the
        // data field 2. When the columns run out, the fields still left stay unmatched.
        int next = 0;
        for (DCubeField* f : rest) {
            while (next < names.size() && taken[size_t(next)])
                ++next;
            if (next >= names.size())
                break;
            taken[size_t(next)] = true;
            matched.insert(f, next++);
        }
        // The answer to the store is one flag per column, true where a data field claimed it; in
        // the example above false, false, true.
        std::vector<bool> m(size_t(names.size()), false);
        for (auto it = matched.cbegin(); it != matched.cend(); ++it)
            m[size_t(it.value())] = it.key()->Orientation() == dcData;
        return m;
    };
    store_->read(*db, sql, measures);
    read_ = true;
    // A field without a column loses its items too, so none from an earlier read stay behind.
    for (const auto& f : fields_) {
        auto it = matched.constFind(f.get());
        if (it != matched.cend())
            bindColumn(*f, it.value());
        else
            f->items().clear();
    }
    // When ensureComputed() called this, the view is notified in the middle of the computation;
    // computing_ keeps a handler that queries the grid from starting a second one.
    invalidate();
}

// Records the field's column and, outside the data area, rebuilds its items from the column's
// distinct values. A data field gets no items and an empty id table, which ensureComputed() later
// takes as the sign that items are still to be made.
void DCubeCore::bindColumn(DCubeField& field, int column)
{
    columnOf_.insert(&field, column);
    if (field.Orientation() == dcData && !field.items().isEmpty())
        field.items().clear();
    // Items keep the visible flag and caption they had for the same value.
    QHash<QString, DCubeItem> before;
    // Keyed by the lower-case value text, so a value that comes back in another case after a new
    // read still finds its old settings.
    for (const DCubeItem& item : field.items())
        before.insert(item.ValueText().toLower(), item);
    QVector<DCubeItem> items;
    std::vector<int> itemOfId;
    if (field.Orientation() != dcData) {
        const std::vector<std::uint32_t> order = store_->sortedIds(column);
        // This is the inverse of the sorted order: ids sorted as 2, 0, 1 give itemOfId[2] = 0,
        // itemOfId[0] = 1 and itemOfId[1] = 2. It relies on the ids being exactly 0 to
        // order.size() - 1.
        itemOfId.assign(order.size(), -1);
        items.reserve(qsizetype(order.size()));
        for (std::uint32_t id : order) {
            DCubeItem item(store_->value(column, id), store_->valueText(column, id));
            auto it = before.constFind(item.ValueText().toLower());
            if (it != before.cend()) {
                item.setVisible(it->Visible());
                item.setCaption(it->Caption());
            }
            itemOfId[id] = int(items.size());
            items.push_back(std::move(item));
        }
    }
    field.items() = std::move(items);
    itemOfId_.insert(&field, std::move(itemOfId));
}

// Brings the grid up to date if it is dirty and returns at once if not. Errors from reading or
// computing pass through to whichever query caused the computation.
bool DCubeCore::ensureComputed()
{
    // A nested call, for instance from a BeforeRecalc handler, works with the layout as it stands;
    // the result says whether that holds anything.
    if (computing_)
        return !layout_->rows().empty() || !layout_->cols().empty();
    if (!dirty_)
        return true;
    computing_ = true;
    try {
        // The read comes first because it replaces the bindings and items that the steps below
        // use.
        if (staleData_ && autoRefresh_)
            readData();
        BeforeRecalc.raise();
        // Items of fields that moved out of the data area are made when needed.
        for (const auto& f : fields_) {
            auto col = columnOf_.constFind(f.get());
            if (col == columnOf_.cend() || f->Orientation() == dcData)
                continue;
            auto ids = itemOfId_.constFind(f.get());
            // An empty id table also occurs when the source has no rows, and then there is nothing
            // to make; hence the test of the row count.
            if (ids == itemOfId_.cend() || (ids->empty() && store_->rows() > 0))
                bindColumn(*f, col.value());
        }
        DCubeLayout::Input in;
        in.store = store_.get();
        // Describes one field for the layout: the shared pointer found from the raw one, its store
        // column, or -1 without one, and its id table.
        auto source = [this](DCubeField* f) {
            DCubeLayout::FieldSource s;
            for (const auto& p : fields_)
                if (p.get() == f)
                    s.field = p;
            s.column = read_ ? columnOf_.value(f, -1) : -1;
            if (s.column >= 0)
                s.itemOfId = itemOfId_.value(f);
            // Outside the data area a column is of use only with its id table; without one the
            // field is passed on as having no column.
            if (s.column >= 0 && s.itemOfId.empty() && f->Orientation() != dcData)
                s.column = -1;
            return s;
        };
        for (DCubeField* f : areaFields(dcRow))
            in.rowFields.push_back(source(f));
        for (DCubeField* f : areaFields(dcColumn))
            in.colFields.push_back(source(f));
        // Page fields add no heading levels to the grid; they reach the layout through this list
        // and allFields.
        for (int o : {dcRow, dcColumn, dcPage})
            for (DCubeField* f : areaFields(o))
                in.filterFields.push_back(source(f));
        for (DCubeField* f : areaFields(dcData))
            in.dataFields.push_back(source(f).field);
        for (const auto& f : fields_)
            in.allFields.push_back(source(f.get()));
        // Widths set by hand are stored by column number, and after a new layout the same number
        // may mean another column.
        colWidths_.clear();
        if (read_)
            layout_->compute(in);
        else
            layout_->clear();
        dirty_ = false;
    } catch (...) {
        // The failure is reported once. With dirty_ cleared, the following queries see an empty
        // grid instead of raising the same error again, until the next invalidate() prompts
        // another attempt.
        computing_ = false;
        dirty_ = false;
        layout_->clear();
        throw;
    }
    // Reset before the notifications, so their handlers can query the finished grid. A handler
    // that changes a field marks it dirty again, and the next query computes anew.
    computing_ = false;
    AfterRecalc.raise();
    ViewUpdate.raise(vcLook);
    return true;
}

long DCubeCore::SourceRowCount() const { return store_->rows(); }

std::size_t DCubeCore::storeBytes() const { return store_->bytes(); }

// ---- The grid -----------------------------------------------------------------------------------

int DCubeCore::ColCount()
{
    ensureComputed();
    // Each layout entry spans one grid column per data field. With 4 entries and 2 data fields
    // there are 8 columns, and column 5 is entry 5 / 2 = 2 with data field 5 % 2 = 1. The other
    // queries split a column number the same way.
    return int(layout_->cols().size()) * layout_->dataColumns();
}

int DCubeCore::RowCount()
{
    ensureComputed();
    return int(layout_->rows().size());
}

// Passing -1 gives the first column, and the last column gives ColCount, so a loop can stop on
// that value.
int DCubeCore::GetNextCol(int col) { return std::min(col + 1, ColCount()); }

int DCubeCore::GetNextRow(int row) { return std::min(row + 1, RowCount()); }

double DCubeCore::ColWidth(int col)
{
    auto it = colWidths_.constFind(col);
    if (it != colWidths_.cend())
        return it.value();
    // Without a width set by hand the data field's own applies; 1200 twips serve where the column
    // shows no data field.
    if (DCubeField* f = DataFieldOfCol(col))
        return f->Width();
    return 1200;
}

void DCubeCore::setColWidth(int col, double twips)
{
    // Computing clears colWidths_, so it has to happen before the new width is stored, or the next
    // query would throw the width away.
    ensureComputed();
    if (col < 0 || col >= ColCount())
        return;
    colWidths_.insert(col, std::max(0.0, twips));
    ViewUpdate.raise(vcLook);
}

DCubeField* DCubeCore::DataFieldOfCol(int col)
{
    ensureComputed();
    const auto& d = layout_->dataFields();
    if (d.empty() || col < 0 || col >= ColCount())
        return nullptr;
    return d[size_t(col) % d.size()].get();
}

bool DCubeCore::IsCellEmpty(int col, int row)
{
    ensureComputed();
    const auto& d = layout_->dataFields();
    if (d.empty() || col < 0 || row < 0 || col >= ColCount() || row >= RowCount())
        return true;
    // The layout marks an empty cell with NaN, which keeps it apart from a computed 0.
    return std::isnan(layout_->value(row, col / int(d.size()), col % int(d.size())));
}

double DCubeCore::DataValue(int col, int row)
{
    // This check also covers coordinates outside the grid and a grid without data fields, so n
    // below is at least 1.
    if (IsCellEmpty(col, row))
        return 0;
    const int n = int(layout_->dataFields().size());
    return layout_->value(row, col / n, col % n);
}

QString DCubeCore::CellText(int col, int row)
{
    if (IsCellEmpty(col, row))
        return QString();
    const double v = DataValue(col, row);
    // The cell is not empty here, so its column has a data field and the pointer is not null.
    const QString format = DataFieldOfCol(col)->NumberFormat();
    try {
        return format.isEmpty() ? dao::JetFormat::generalNumber(v) : dao::JetFormat::formatNumber(v, format, dao::JetFormat::Point::OnlyWithDigits);
    } catch (...) {
        // A format that cannot be applied costs only the formatting; the number still appears in
        // its general form.
        return dao::JetFormat::generalNumber(v);
    }
}

QString DCubeCore::itemCaption(DCubeField* field, int item) const
{
    // An index outside the field's items, such as -1 for a value without an item, gives an empty
    // caption.
    if (!field || item < 0 || item >= field->ItemCount())
        return QString();
    return field->Item(item).Caption();
}

QString DCubeCore::RowHeading(int level, int row)
{
    ensureComputed();
    if (row < 0 || row >= RowCount() || level < 1)
        return QString();
    const DCubeLayout::Entry& e = layout_->rows()[size_t(row)];
    // An entry holds items only for the levels it really has. With row fields Region and City, the
    // total of North holds one item and has total level 2: level 1 gives "North", level 2 "Total".
    // The grand total holds none and gives "Total" at level 1.
    if (level <= int(e.items.size()))
        return itemCaption(layout_->rowFields()[size_t(level - 1)].get(), e.items[size_t(level - 1)]);
    if (e.total && level == e.totalLevel)
        return dcubeTotalText();
    return QString();
}

QString DCubeCore::ColHeading(int level, int col)
{
    ensureComputed();
    if (col < 0 || col >= ColCount() || level < 1)
        return QString();
    const int perEntry = layout_->dataColumns();
    const DCubeLayout::Entry& e = layout_->cols()[size_t(col / perEntry)];
    const int fieldLevels = int(layout_->colFields().size());
    if (level <= int(e.items.size()))
        return itemCaption(layout_->colFields()[size_t(level - 1)].get(), e.items[size_t(level - 1)]);
    if (e.total && level == e.totalLevel)
        return dcubeTotalText();
    // The data captions sit below all field levels and also head total columns: with two column
    // fields, level 3 names the data field even under the grand total.
    if (level == fieldLevels + 1 && !layout_->dataFields().empty())
        return layout_->dataFields()[size_t(col % perEntry)]->Caption();
    return QString();
}

int DCubeCore::GetColDepth(int col)
{
    ensureComputed();
    if (col < 0 || col >= ColCount())
        return 0;
    return int(layout_->cols()[size_t(col / layout_->dataColumns())].items.size());
}

int DCubeCore::GetRowDepth(int row)
{
    ensureComputed();
    if (row < 0 || row >= RowCount())
        return 0;
    return int(layout_->rows()[size_t(row)].items.size());
}

int DCubeCore::ColHeadingLevels()
{
    ensureComputed();
    return int(layout_->colFields().size()) + (layout_->dataFields().empty() ? 0 : 1);
}

int DCubeCore::RowHeadingLevels()
{
    ensureComputed();
    return int(layout_->rowFields().size());
}

bool DCubeCore::IsTotalRow(int row)
{
    ensureComputed();
    return row >= 0 && row < RowCount() && layout_->rows()[size_t(row)].total;
}

bool DCubeCore::IsTotalCol(int col)
{
    ensureComputed();
    return col >= 0 && col < ColCount() && layout_->cols()[size_t(col / layout_->dataColumns())].total;
}

rt::Variant DCubeCore::RowItemValue(int level, int row)
{
    ensureComputed();
    if (row < 0 || row >= RowCount() || level < 1)
        return rt::Variant();
    const DCubeLayout::Entry& e = layout_->rows()[size_t(row)];
    if (level > int(e.items.size()))
        return rt::Variant();
    DCubeField* f = layout_->rowFields()[size_t(level - 1)].get();
    const int item = e.items[size_t(level - 1)];
    // Null means that the level has an item index which no item answers to; a level beyond the
    // entry's items, such as a total's own, has already returned Empty above.
    return item >= 0 && item < f->ItemCount() ? f->Item(item).Value() : rt::Variant::null();
}

rt::Variant DCubeCore::ColItemValue(int level, int col)
{
    ensureComputed();
    if (col < 0 || col >= ColCount() || level < 1)
        return rt::Variant();
    const DCubeLayout::Entry& e = layout_->cols()[size_t(col / layout_->dataColumns())];
    if (level > int(e.items.size()))
        return rt::Variant();
    DCubeField* f = layout_->colFields()[size_t(level - 1)].get();
    const int item = e.items[size_t(level - 1)];
    return item >= 0 && item < f->ItemCount() ? f->Item(item).Value() : rt::Variant::null();
}

// The mouse information keeps the field's name, not a pointer, so a field removed since the last
// mouse event gives nullptr.
DCubeField* DCubeCore::MouseField() { return mouse_.field.isEmpty() ? nullptr : findField(mouse_.field); }

// ---- Look ---------------------------------------------------------------------------------------

void DCubeCore::setVisible(bool visible)
{
    visible_ = visible;
    ViewUpdate.raise(vcVisible);
}

void DCubeCore::setFont(const SSFontSpec& font)
{
    // Not a plain assignment: the given spec is combined with the font in force, so earlier calls
    // can affect the result.
    font_ = font.over(font_);
    ViewUpdate.raise(vcLook);
}

void DCubeCore::setHeadingsFont(const SSFontSpec& font)
{
    headingsFont_ = font.over(headingsFont_);
    ViewUpdate.raise(vcLook);
}

void DCubeCore::setTotalsFont(const SSFontSpec& font)
{
    totalsFont_ = font.over(totalsFont_);
    ViewUpdate.raise(vcLook);
}

void DCubeCore::setTotalsBackColor(std::uint32_t colour)
{
    totalsBackColor_ = colour;
    ViewUpdate.raise(vcLook);
}

// Reports the state as it stands, without ensureComputed(), so asking for it neither reads the
// source nor recomputes the grid.
QString DCubeCore::DiagnosticText()
{
    static const char* const areas[] = {"", "column", "row", "data", "page"};
    QStringList lines;
    lines << QStringLiteral("Record source: %1").arg(recordSource_);
    lines << QStringLiteral("Rows read: %1").arg(store_->rows());
    for (const auto& f : fields_) {
        const int o = f->Orientation();
        lines << QStringLiteral("%1 (%2): %3 %4%5%6")
                     .arg(f->Name(), f->Caption(), QString::fromLatin1(o >= 1 && o <= 4 ? areas[o] : "?"))
                     .arg(f->position())
                     .arg(f->Visible() ? QString() : QStringLiteral(", hidden"))
                     .arg(columnOf_.contains(f.get()) ? QString() : QStringLiteral(", no column"));
    }
    return lines.join(QLatin1Char('\n'));
}

void DCubeCore::ShowDiagnostics() { ViewUpdate.raise(vcDiagnostics); }

// ---- Gestures -----------------------------------------------------------------------------------

void DCubeCore::mouseDown(const DCubeHit& hit, int button, int shift)
{
    // Stored before any notification, so handlers can ask for the area, row, column and field of
    // this very click.
    mouse_ = hit;
    if (button == dcLeftButton) {
        if (hit.area == dcAreaData && hit.row >= 0 && hit.col >= 0) {
            // Shift keeps the start and moves only the end: a click on column 3, row 5 followed by
            // a Shift click on column 1, row 2 leaves start (3, 5) and end (1, 2). The end may
            // therefore lie before the start, and readers must allow for that.
            if (!(shift & dcShiftMask)) {
                selStartCol_ = hit.col;
                selStartRow_ = hit.row;
            }
            selEndCol_ = hit.col;
            selEndRow_ = hit.row;
        } else if (hit.area == dcAreaRowHeadings && hit.row >= 0) {
            if (!(shift & dcShiftMask))
                selStartRow_ = hit.row;
            selEndRow_ = hit.row;
            // A row heading selects the row across all columns; the lower limit of 0 keeps the end
            // valid as a number when the grid has no columns.
            selStartCol_ = 0;
            selEndCol_ = std::max(0, ColCount() - 1);
        }
        ViewUpdate.raise(vcLook);
    }
    // Raised last, so that a handler sees the selection this click made. Buttons other than the
    // left leave the selection alone.
    MouseDown.raise(button, shift);
}

void DCubeCore::mouseUp(const DCubeHit& hit, int button, int shift)
{
    mouse_ = hit;
    if (button != dcRightButton)
        MouseUp.raise(button, shift);
}

void DCubeCore::mouseMove(const DCubeHit& hit, int button, int shift)
{
    mouse_ = hit;
    MouseMove.raise(button, shift);
}

void DCubeCore::doubleClick(const DCubeHit& hit)
{
    mouse_ = hit;
    DblClick.raise();
}

void DCubeCore::moveField(const QString& name, int orientation, int position)
{
    DCubeField* f = findField(name);
    if (!f || orientation < dcColumn || orientation > dcPage)
        return;
    // The area has to change first: a position is counted within the field's current area, and a
    // change of area puts the field at the end of the new one, which would undo a position set
    // before.
    f->setOrientation(orientation);
    f->setposition(position);
    AfterLayout.raise();
}

void DCubeCore::showItems(const QString& name, const QVector<bool>& visible)
{
    DCubeField* f = findField(name);
    if (!f)
        return;
    bool changed = false;
    // The flags go by item index. A vector shorter than the item list leaves the remaining items
    // as they are, and surplus flags are ignored.
    for (int i = 0; i < f->ItemCount() && i < visible.size(); ++i)
        if (f->Item(i).Visible() != visible[i]) {
            f->items()[i].setVisible(visible[i]);
            changed = true;
        }
    // The grid is invalidated once for all items and only if one really changed, while AfterLayout
    // is raised either way.
    if (changed)
        invalidate();
    AfterLayout.raise();
}
