// Merge settings written into packages of several shapes (no settings part, settings with elements
// on both sides of the merge settings, earlier merge settings with their own data source) and read
// back by the document layer and as the parts' text; new letter and label templates as the layer
// reads them.
#include "DocxFixture.h"
#include "platform/office/DocxDataSource.h"
#include "platform/office/DocxDocument.h"
#include "platform/office/DocxMergeTemplate.h"
#include "platform/office/DocxPackage.h"
#include "platform/office/DocxTable.h"
#include "platform/runtime/RuntimeError.h"
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using office::DocxDocument;
using office::DocxMergeTemplate;
using office::DocxPackage;

TEST(DocxMergeTemplate, MergeSettingsGoInPlaceWhateverTheSettingsHeld)
{
    QTemporaryDir dir;
    const std::string ns = doclayer_test::kWordNs;
    const std::string mergeRels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rIdMergeSource1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/mailMergeSource\" Target=\"file:///old.txt\" "
        "TargetMode=\"External\"/></Relationships>";
    const struct {
        const char* name;
        std::string settings;  // "" : no settings part at all
        std::string settingsRels;
        int type;
        const char* expected;  // the settings' element names in order
    } cases[] = {
        {"no settings part", "", "", 0, "w:mailMerge"},
        {"around", "<w:settings " + ns + "><w:zoom w:percent=\"100\"/><w:defaultTabStop w:val=\"720\"/></w:settings>", "", 1,
         "w:zoom w:mailMerge w:defaultTabStop"},
        {"replaced", "<w:settings " + ns + "><w:mailMerge><w:mainDocumentType w:val=\"catalog\"/><w:dataSource r:id=\"rIdMergeSource1\"/>"
                     "</w:mailMerge><w:compat/></w:settings>",
         mergeRels, 0, "w:mailMerge w:compat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        doclayer_test::DocxSpec spec;
        spec.body = "<w:p><w:r><w:t>Kept text</w:t></w:r></w:p>";
        doclayer_test::Parts parts = doclayer_test::docxParts(spec);
        if (c.settings.empty()) {
            parts.erase("word/settings.xml");
            parts["word/_rels/document.xml.rels"] = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>";
        } else {
            parts["word/settings.xml"] = c.settings;
        }
        if (!c.settingsRels.empty())
            parts["word/_rels/settings.xml.rels"] = c.settingsRels;
        const QString path = dir.filePath(QStringLiteral("%1.docx").arg(QLatin1String(c.name)).replace(QLatin1Char(' '), QLatin1Char('_')));
        doclayer_test::zipParts(parts, path);
        const QString list = dir.filePath(QStringLiteral("my list.txt"));
        DocxMergeTemplate::setMergeSettings(path, c.type, list);

        const auto doc = DocxDocument::open(path);
        EXPECT_EQ(doc->mainDocumentType(), c.type);
        EXPECT_EQ(doc->text(), QStringLiteral("Kept text\r"));
        const DocxPackage package = DocxPackage::fromFile(path);
        const QString settings = QString::fromUtf8(package.part(QStringLiteral("word/settings.xml")));
        QStringList names;
        for (const QString name : {"w:zoom", "w:mailMerge", "w:defaultTabStop", "w:compat"})
            if (const qsizetype at = settings.indexOf(QLatin1Char('<') + name); at >= 0)
                names << QString::number(at).rightJustified(8, QLatin1Char('0')) + QLatin1Char(' ') + name;
        names.sort();
        for (QString& n : names)
            n = n.mid(9);
        EXPECT_EQ(names.join(QLatin1Char(' ')), QLatin1String(c.expected)) << settings.toStdString();
        EXPECT_EQ(settings.count(QStringLiteral("<w:mailMerge>")), 1);
        EXPECT_TRUE(settings.contains(QStringLiteral("<w:dataType w:val=\"textFile\"/>")));
        const QString rels = QString::fromUtf8(package.part(QStringLiteral("word/_rels/settings.xml.rels")));
        EXPECT_EQ(rels.count(QStringLiteral("mailMergeSource")), 1) << rels.toStdString();
        EXPECT_TRUE(rels.contains(QUrl::fromLocalFile(list).toString(QUrl::FullyEncoded))) << rels.toStdString();
        EXPECT_FALSE(rels.contains(QStringLiteral("old.txt")));
        const QString types = QString::fromUtf8(package.part(QStringLiteral("[Content_Types].xml")));
        EXPECT_EQ(types.count(QStringLiteral("PartName=\"/word/settings.xml\"")), 1) << types.toStdString();
    }
}

TEST(DocxMergeTemplate, NewTemplatesHoldTheFieldsAndTheLabelSheet)
{
    QTemporaryDir dir;
    const QStringList fields{"Name", "Address", "City"};
    const QString letter = dir.filePath(QStringLiteral("letter.docx"));
    DocxMergeTemplate::writeLetter(letter, fields);
    EXPECT_EQ(DocxDocument::open(letter)->fieldCodes(), (QStringList{" MERGEFIELD Name ", " MERGEFIELD Address ", " MERGEFIELD City "}));
    EXPECT_EQ(DocxDocument::open(letter)->mainDocumentType(), DocxDocument::NotAMergeDocument);

    const QString labels = dir.filePath(QStringLiteral("labels.docx"));
    DocxMergeTemplate::writeLabels(labels, fields, DocxMergeTemplate::LabelSheet::a4());
    const auto doc = DocxDocument::open(labels);
    ASSERT_EQ(doc->tableCount(), 1);
    const office::DocxTable table = doc->table(1);
    EXPECT_EQ(table.rowCount(), 7);
    const QStringList codes = doc->fieldCodes();
    EXPECT_EQ(codes.count(QStringLiteral(" NEXT ")), 20);
    EXPECT_EQ(codes.mid(0, 4), (QStringList{" MERGEFIELD Name ", " MERGEFIELD Address ", " MERGEFIELD City ", " NEXT "}));
    // Merged over five records, the labels show them in order and no NEXT is left.
    DocxMergeTemplate::setMergeSettings(labels, 1, dir.filePath(QStringLiteral("list.txt")));
    const auto merged = [&] {
        auto d = DocxDocument::open(labels);
        std::vector<QStringList> rows;
        for (int i = 1; i <= 5; ++i)
            rows.push_back({QStringLiteral("N%1").arg(i), QStringLiteral("A%1").arg(i), QStringLiteral("C%1").arg(i)});
        d->setDataSource(std::make_shared<office::DocxDataSource>(fields, rows));
        return d->execute();
    }();
    const QString text = merged->text();
    EXPECT_LT(text.indexOf(QStringLiteral("N1")), text.indexOf(QStringLiteral("N5")));
    EXPECT_TRUE(text.contains(QStringLiteral("C5")));
    EXPECT_FALSE(merged->fieldCodes().contains(QStringLiteral(" NEXT ")));
}
