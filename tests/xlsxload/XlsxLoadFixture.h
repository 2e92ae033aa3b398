// Fixture of the workbook loads: a copy of the demonstration database opened by the framework's session
// with the contacts library in front; workbooks written here with libxlsxwriter; the file dialog, the
// message boxes, the record picker and the wait window's stop button answered by fakes; and the
// annotated copies read back, their values through the workbook reader and their red cells from the
// package's styles.
#pragma once

#include "backup/BackupFixture.h"
#include "contacts/records/modLoad.h"
#include "contacts/records/clsEditCustomer.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/QX_IRecordset.h"
#include "contacts/records/RecordValues.h"
#include "contacts/records/ISelectRecord.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/OP_Lib.h"
#include "platform/office/XlsxPackage.h"
#include "platform/office/XlsxReader.h"
#include "platform/office/XlsxSheet.h"
#include <QDate>
#include <QSet>
#include <pugixml.hpp>
#include <xlsxwriter.h>

namespace xlsxloadtest {

// A picker that always answers "Use this record" (a stored record is kept, the new one left).
class KeepStoredPicker : public Clientbook::ISelectRecord {
public:
    static inline int shown = 0;
    void setTreatSameVisible(bool) override {}
    bool TreatSameChecked() const override { return false; }
    void ShowList(const QString&, const OP_ExpressionsPtr&) override { ++shown; }
    OP_ExpressionsPtr Fixed() const override
    {
        auto items = OP_Expressions::create();
        items->Add(OP_Lib::OP_FormFixedItem(OP_Lib::OP_FormVariable(QStringLiteral("Customer")),
                                            OP_Lib::OP_FormConstant(rt::Variant(1), 4)));
        return items;
    }
};

// A cell of a fixture workbook: a text, a number, a date, or nothing.
using Cell = QVariant;
using Rows = QList<QList<Cell>>;

class XlsxLoadFixture : public RecordEditorFixture {
protected:
    void SetUp() override
    {
        RecordEditorFixture::SetUp();
        KeepStoredPicker::shown = 0;
        Clientbook::ISelectRecord::Install([] { return std::make_shared<KeepStoredPicker>(); });
        wait = std::make_shared<StoppingWaitWindow>();
        wait->prefix = QStringLiteral("no stop");
        FrameworkState::instance().WaitWindow = wait;
    }
    void TearDown() override
    {
        FrameworkState::instance().WaitWindow.reset();
        Clientbook::ISelectRecord::Install(nullptr);
        RecordEditorFixture::TearDown();
    }
    // A copy of the demonstration database changed by the statements, opened by the session.
    void openDemo(const QStringList& statements = {})
    {
        open(statements, QStringLiteral("Database/VurAvazeDevu.mdb"));
        sent = recordCommands();
        boxes().prompts.clear();
        boxes().answers.clear();
    }
    void choose(const QString& path) { host.fileDialog->answers.enqueue(QStringList{path}); }
    // The error number a command raises (0 when none), its text kept in lastError.
    int errorOf(const QString& command)
    {
        lastError.clear();
        try {
            exec(command);
        } catch (const rt::RuntimeError& e) {
            lastError = e.description();
            return e.number();
        }
        return 0;
    }
    // A customer editor bound as the customer load binds it, without the duplicate check.
    static std::shared_ptr<Clientbook::clsEditCustomer> customerEditor()
    {
        auto ed = Clientbook::clsEditCustomer::create();
        ed->entName = QStringLiteral("Customer");
        ed->BulkOperation = true;
        ed->TreatDuplicates = 1;
        ed->Bind(nullptr, nullptr,
                 std::dynamic_pointer_cast<QX_IRecordset>(QX_LibGlobals::DB_Database()->OpenRecordSet(
                     Clientbook::RecordValues::dbObject(QStringLiteral("Customer")), QStringLiteral("QX_RecordSet"))));
        return ed;
    }
    struct Run {
        bool ran = false;
        int rowsRead = -1;
        int errors = -1;
        int error = 0;  // the number raised, 0 when none
        QString text;
    };
    // ReadFromExcel over the workbook chosen in the dialog.
    Run readInto(const std::shared_ptr<QX_IAppObject>& editor, const QString& path)
    {
        Run run;
        choose(path);
        std::int32_t rows = -1, errors = -1;
        try {
            run.ran = Clientbook::modLoad::ReadFromExcel(editor, rows, 1, errors);
        } catch (const rt::RuntimeError& e) {
            run.error = e.number();
            run.text = e.description();
        }
        run.rowsRead = rows;
        run.errors = errors;
        return run;
    }

    // Writes rows (from row 1, column 1) as the active sheet of a new workbook; a null cell stays blank.
    QString book(const QString& name, const Rows& rows) const
    {
        const QString path = dir.filePath(name);
        QFile::remove(path);
        const QByteArray file = QFile::encodeName(path);
        lxw_workbook* wb = workbook_new(file.constData());
        lxw_worksheet* intro = workbook_add_worksheet(wb, "Intro");
        worksheet_write_string(intro, 0, 0, "not the active sheet", nullptr);
        lxw_worksheet* ws = workbook_add_worksheet(wb, "Data");
        worksheet_activate(ws);
        lxw_format* dateFormat = workbook_add_format(wb);
        format_set_num_format(dateFormat, "dd/mm/yyyy");
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c) {
                const Cell& v = rows[r][c];
                const auto type = v.metaType().id();
                if (!v.isValid() || v.isNull())
                    continue;
                if (type == QMetaType::QDate) {
                    const QDate d = v.toDate();
                    lxw_datetime dt = {d.year(), d.month(), d.day(), 0, 0, 0};
                    worksheet_write_datetime(ws, lxw_row_t(r), lxw_col_t(c), &dt, dateFormat);
                } else if (type == QMetaType::Double || type == QMetaType::Int) {
                    worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), v.toDouble(), nullptr);
                } else {
                    worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), v.toString().toUtf8().constData(), nullptr);
                }
            }
        EXPECT_EQ(workbook_close(wb), LXW_NO_ERROR);
        return path;
    }

    // The active sheet's values of a workbook, row by row, as texts ("" for blanks).
    static QList<QStringList> valuesOf(const QString& path)
    {
        QList<QStringList> out;
        const auto reader = office::XlsxReader::openFile(path);
        const auto sheet = reader->openSheet(reader->activeSheet());
        const office::XlsxRange used = sheet->usedRange();
        for (int r = 1; r <= used.lastRow; ++r) {
            QStringList row;
            for (const rt::Variant& v : sheet->readRow(r, 1, used.lastColumn))
                row << (v.isEmpty() ? QString() : v.toString());
            out << row;
        }
        return out;
    }

    // The cells of the active sheet filled solid red (RGB 255, 0, 0), as references ("C3"), from the
    // package's styles.
    static QSet<QString> redCellsOf(const QString& path)
    {
        const auto package = office::XlsxPackage::openFile(path);
        pugi::xml_document styles, sheet;
        const QByteArray stylesXml = package->readPart(QStringLiteral("xl/styles.xml"));
        EXPECT_TRUE(styles.load_buffer(stylesXml.constData(), size_t(stylesXml.size())));
        QList<bool> redFill;
        for (pugi::xml_node fill : styles.child("styleSheet").child("fills").children("fill")) {
            const pugi::xml_node pattern = fill.child("patternFill");
            const QString rgb = QString::fromUtf8(pattern.child("fgColor").attribute("rgb").value());
            redFill << (QString::fromUtf8(pattern.attribute("patternType").value()) == "solid" && rgb.right(6).toUpper() == "FF0000");
        }
        QList<bool> redStyle;
        for (pugi::xml_node xf : styles.child("styleSheet").child("cellXfs").children("xf")) {
            const int fill = xf.attribute("fillId").as_int();
            redStyle << (fill >= 0 && fill < redFill.size() && redFill[fill]);
        }
        // The copy holds one sheet.
        const QByteArray sheetXml = package->readPart(QStringLiteral("xl/worksheets/sheet1.xml"));
        EXPECT_TRUE(sheet.load_buffer(sheetXml.constData(), size_t(sheetXml.size())));
        QSet<QString> red;
        for (pugi::xml_node row : sheet.child("worksheet").child("sheetData").children("row"))
            for (pugi::xml_node c : row.children("c")) {
                const int s = c.attribute("s").as_int();
                if (s > 0 && s < redStyle.size() && redStyle[s])
                    red.insert(QString::fromUtf8(c.attribute("r").value()));
            }
        return red;
    }

    static QDate day(int y, int m, int d) { return QDate(y, m, d); }
    // The last box shown.
    QString lastPrompt() { return boxes().prompts.isEmpty() ? QString() : boxes().prompts.last(); }
    QString promptsText() { return boxes().prompts.join(QStringLiteral("\n---\n")); }

    std::shared_ptr<SentCommands> sent;
    std::shared_ptr<StoppingWaitWindow> wait;
    QString lastError;
};

}  // namespace xlsxloadtest
