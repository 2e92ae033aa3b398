/*
 * Turns blocks of a document's XML into text and events, finds its fields and writes text back
 * into runs and paragraphs. walkBlocks goes down through paragraphs, tables and wrappers and
 * reports to the callbacks of a Sink; storyText supplies a sink that builds one string. The inline
 * walk carries field state from run to run, since a field's begin, separate and end marks may lie
 * in different runs. collectFields lists outermost fields as spans, which replaceField can swap
 * for text, while setBlockText rewrites a whole container.
 */
#include "platform/office/DocxText.h"

#include "platform/office/DocxFieldCode.h"
#include <QStringList>
#include <cstring>

namespace office {

namespace {

bool docxNamed(const pugi::xml_node& node, const char* name) { return std::strcmp(node.name(), name) == 0; }

// Field state while walking the runs of one paragraph.
struct DocxWalkState {
    int depth = 0;
    bool inInstruction = false;
    // False from the separate mark to the end of a merge field, whose text has then been emitted
    // already.
    bool showResult = true;
    QString instruction;
    pugi::xml_node beginRun;
};

void docxWalkInline(pugi::xml_node container, const DocxText::Sink& sink, DocxWalkState& st);

void docxEmitText(const DocxText::Sink& sink, const QString& text, pugi::xml_node run)
{
    if (sink.text && !text.isEmpty())
        sink.text(text, run);
}

void docxEmitMergeField(const DocxText::Sink& sink, const DocxFieldCode& code, pugi::xml_node run)
{
    docxEmitText(sink, sink.mergeSwitches ? code.marker() : code.display(), run);
}

// For runs holding begin, instruction, separate, a stored result and end, a merge field is emitted
// once at the separate mark and its stored result is skipped; another field emits nothing at that
// mark and lets its result through. The runs of one paragraph have to share the same st.
void docxWalkRun(pugi::xml_node run, const DocxText::Sink& sink, DocxWalkState& st)
{
    for (pugi::xml_node child : run.children()) {
        if (docxNamed(child, "w:fldChar")) {
            const char* kind = child.attribute("w:fldCharType").value();
            if (std::strcmp(kind, "begin") == 0) {
                // A nested begin only adds to depth, so the instruction and beginRun of the outer
                // field stay and the outer field decides what is shown.
                if (st.depth == 0) {
                    st.instruction.clear();
                    st.inInstruction = true;
                    st.beginRun = run;
                }
                ++st.depth;
            } else if (std::strcmp(kind, "separate") == 0) {
                if (st.depth == 1 && st.inInstruction) {
                    st.inInstruction = false;
                    const DocxFieldCode code = DocxFieldCode::parse(st.instruction);
                    st.showResult = !code.isMergeField();
                    if (code.isMergeField())
                        docxEmitMergeField(sink, code, st.beginRun);
                }
            } else if (std::strcmp(kind, "end") == 0 && st.depth > 0) {
                --st.depth;
                if (st.depth == 0) {
                    // Still being in the instruction at the end mark means there was no separate
                    // mark and so no stored result; a merge field gets its text here, or it would
                    // vanish.
                    if (st.inInstruction) {
                        const DocxFieldCode code = DocxFieldCode::parse(st.instruction);
                        if (code.isMergeField())
                            docxEmitMergeField(sink, code, st.beginRun);
                    }
                    st.inInstruction = false;
                    st.showResult = true;
                }
            }
            continue;
        }
        if (docxNamed(child, "w:instrText")) {
            // An instruction may be split over several w:instrText elements, so the pieces are
            // joined. Those of nested fields, at depth 2 or more, are left out.
            if (st.depth == 1 && st.inInstruction)
                st.instruction += DocxText::utf8(child.text().get());
            continue;
        }
        const bool visible = st.depth == 0 || (!st.inInstruction && st.showResult);
        if (!visible)
            continue;
        if (docxNamed(child, "w:t"))
            docxEmitText(sink, DocxText::utf8(child.text().get()), run);
        else if (docxNamed(child, "w:tab"))
            docxEmitText(sink, QStringLiteral("\t"), run);
        else if (docxNamed(child, "w:br") || docxNamed(child, "w:cr"))
            docxEmitText(sink, QStringLiteral("\v"), run);
        else if (docxNamed(child, "w:noBreakHyphen"))
            docxEmitText(sink, QStringLiteral("-"), run);
        else if ((docxNamed(child, "w:drawing") || docxNamed(child, "w:pict") || docxNamed(child, "mc:AlternateContent"))
                 && sink.picture) {
            // The first picture reference inside: a drawing's blip or an older shape's image data.
            pugi::xml_node blip = child.find_node([](pugi::xml_node n) {
                return docxNamed(n, "a:blip") || docxNamed(n, "v:imagedata");
            });
            if (blip) {
                // a:blip names its embedded picture by r:embed, v:imagedata by r:id. With neither
                // attribute the value is "" and no picture is reported.
                const char* id = blip.attribute("r:embed") ? blip.attribute("r:embed").value() : blip.attribute("r:id").value();
                if (*id)
                    sink.picture(DocxText::utf8(id));
            }
        }
    }
}

// Elements not named here, such as w:del with its deleted text, are skipped with their content.
// Wrappers share st, so a field may begin outside a hyperlink and end inside it.
void docxWalkInline(pugi::xml_node container, const DocxText::Sink& sink, DocxWalkState& st)
{
    for (pugi::xml_node child : container.children()) {
        if (docxNamed(child, "w:r")) {
            docxWalkRun(child, sink, st);
        } else if (docxNamed(child, "w:fldSimple")) {
            const DocxFieldCode code = DocxFieldCode::parse(DocxText::utf8(child.attribute("w:instr").value()));
            if (code.isMergeField())
                docxEmitMergeField(sink, code, child.child("w:r"));
            else
                docxWalkInline(child, sink, st);
        } else if (docxNamed(child, "w:hyperlink") || docxNamed(child, "w:ins") || docxNamed(child, "w:smartTag")
                   || docxNamed(child, "w:customXml") || docxNamed(child, "w:sdtContent")) {
            docxWalkInline(child, sink, st);
        } else if (docxNamed(child, "w:sdt")) {
            docxWalkInline(child.child("w:sdtContent"), sink, st);
        }
    }
}

}  // namespace

// A cell is walked like any container, so a table inside it reports its own table, row and cell
// events between the start and end of the outer cell.
void DocxText::walkBlocks(pugi::xml_node container, const Sink& sink)
{
    for (pugi::xml_node child : container.children()) {
        if (docxNamed(child, "w:p")) {
            if (sink.paragraph)
                sink.paragraph(child, true);
            // The state starts afresh for each paragraph: a field left open in one does not hide
            // the text of the next.
            DocxWalkState st;
            docxWalkInline(child, sink, st);
            if (sink.paragraph)
                sink.paragraph(child, false);
        } else if (docxNamed(child, "w:tbl")) {
            if (sink.table)
                sink.table("table", true);
            for (pugi::xml_node row : child.children("w:tr")) {
                if (sink.table)
                    sink.table("row", true);
                for (pugi::xml_node cell : row.children("w:tc")) {
                    if (sink.table)
                        sink.table("cell", true);
                    walkBlocks(cell, sink);
                    if (sink.table)
                        sink.table("cell", false);
                }
                if (sink.table)
                    sink.table("row", false);
            }
            if (sink.table)
                sink.table("table", false);
        } else if (docxNamed(child, "w:sdt")) {
            walkBlocks(child.child("w:sdtContent"), sink);
        } else if (docxNamed(child, "w:customXml") || docxNamed(child, "w:ins")) {
            walkBlocks(child, sink);
        }
    }
}

// A row with the one-paragraph cells A and B gives "A\tB\r" for a plain file and "A\r\aB\r\a\r\a"
// otherwise; in both, the CR of a cell's last paragraph is chopped before the separators go in.
QString DocxText::storyText(pugi::xml_node container, bool plainFile, bool mergeSwitches)
{
    QString out;
    // Inside a cell, the last paragraph's end is the cell's end mark.
    std::vector<int> cellStarts;
    bool firstCell = true;
    Sink sink;
    sink.mergeSwitches = mergeSwitches;
    // For a plain file a line break, 0x0B, becomes CR; inside a cell, the cell's end then turns it
    // into a blank along with the paragraph ends.
    sink.text = [&](const QString& text, pugi::xml_node) { out += plainFile ? QString(text).replace(QChar(0x0B), QLatin1Char('\r')) : text; };
    sink.paragraph = [&](pugi::xml_node, bool start) {
        if (!start)
            out += QLatin1Char('\r');
    };
    sink.table = [&](const char* what, bool start) {
        const QString paragraphEnd = QStringLiteral("\r");
        if (std::strcmp(what, "row") == 0) {
            if (start)
                firstCell = true;
            else
                out += plainFile ? QStringLiteral("\r") : QStringLiteral("\r\a");
        } else if (std::strcmp(what, "cell") == 0) {
            if (start) {
                if (plainFile && !firstCell)
                    out += QLatin1Char('\t');
                firstCell = false;
                cellStarts.push_back(int(out.size()));
            } else {
                const int from = cellStarts.back();
                cellStarts.pop_back();
                // The length test keeps the chop within the cell. A cell without paragraphs adds
                // nothing, and a CR at the end of out then belongs to the text before it.
                if (out.size() >= from + paragraphEnd.size() && out.endsWith(paragraphEnd))
                    out.chop(paragraphEnd.size());
                // Paragraphs inside a cell are kept apart by blanks in a plain file.
                if (plainFile)
                    out.replace(from, out.size() - from, out.mid(from).replace(paragraphEnd, QLatin1String(" ")));
                else
                    out += QStringLiteral("\r\a");
            }
        }
    };
    walkBlocks(container, sink);
    return out;
}

// Each call counts depth among the children of one element, so the begin and end of a span are
// siblings, as replaceField needs. A field without its end mark under the same parent is dropped,
// and fields nested in another belong to the outer span. Spans hold node handles and are of no use
// once those nodes are removed.
void DocxText::collectFields(pugi::xml_node root, std::vector<FieldSpan>& spans)
{
    int depth = 0;
    bool inInstruction = false;
    FieldSpan current;
    for (pugi::xml_node child : root.children()) {
        if (docxNamed(child, "w:fldSimple")) {
            if (depth == 0) {
                FieldSpan span;
                span.simple = child;
                span.instruction = utf8(child.attribute("w:instr").value());
                spans.push_back(span);
            }
            continue;
        }
        if (docxNamed(child, "w:r")) {
            for (pugi::xml_node part : child.children()) {
                if (docxNamed(part, "w:fldChar")) {
                    const char* kind = part.attribute("w:fldCharType").value();
                    if (std::strcmp(kind, "begin") == 0) {
                        if (depth == 0) {
                            current = FieldSpan();
                            current.begin = child;
                            inInstruction = true;
                        }
                        ++depth;
                    } else if (std::strcmp(kind, "separate") == 0) {
                        if (depth == 1)
                            inInstruction = false;
                    } else if (std::strcmp(kind, "end") == 0 && depth > 0) {
                        if (--depth == 0) {
                            current.end = child;
                            spans.push_back(current);
                            inInstruction = false;
                        }
                    }
                } else if (docxNamed(part, "w:instrText") && depth == 1 && inInstruction) {
                    current.instruction += utf8(part.text().get());
                }
            }
            continue;
        }
        // Any other element holds its own fields (paragraphs, tables, cells, hyperlinks).
        if (depth == 0)
            collectFields(child, spans);
    }
}

// The text "a\tb\r\nc" becomes w:t a, w:tab, w:t b, w:br, w:t c. New children go after what the
// run already has, so its w:rPr must be in place first.
void DocxText::fillRun(pugi::xml_node run, const QString& text)
{
    QString piece;
    auto flush = [&] {
        if (piece.isEmpty())
            return;
        pugi::xml_node t = run.append_child("w:t");
        t.append_attribute("xml:space") = "preserve";
        t.text().set(piece.toUtf8().constData());
        piece.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\t')) {
            flush();
            run.append_child("w:tab");
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0x0B)) {
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            flush();
            run.append_child("w:br");
        } else if (c.unicode() < 0x20) {
            // Other control characters cannot stand in XML.
        } else {
            piece += c;
        }
    }
    flush();
}

// The text goes in before the field is taken out, because the field's first node marks the place
// and its runs supply the format. An empty text just removes the field. For a complex field, end
// must be begin itself or a later sibling; otherwise the removal runs on to the parent's last
// child.
void DocxText::replaceField(const FieldSpan& span, const QString& text)
{
    pugi::xml_node first = span.simple ? span.simple : span.begin;
    pugi::xml_node parent = first.parent();
    if (!parent)
        return;
    // The format: the first run that shows text in the field's result, else the field's first run.
    pugi::xml_node format;
    if (span.simple) {
        format = span.simple.child("w:r");
    } else {
        // Runs before the separate mark hold the instruction, whose format may differ from that of
        // the visible result, so only runs after it are considered.
        bool result = false;
        for (pugi::xml_node n = span.begin; n; n = n.next_sibling()) {
            if (n.child("w:fldChar") && std::strcmp(n.child("w:fldChar").attribute("w:fldCharType").value(), "separate") == 0)
                result = true;
            else if (result && docxNamed(n, "w:r") && n.child("w:t")) {
                format = n;
                break;
            }
            if (n == span.end)
                break;
        }
        if (!format)
            format = span.begin;
    }
    if (!text.isEmpty()) {
        pugi::xml_node run = parent.insert_child_before("w:r", first);
        if (format && format.child("w:rPr"))
            run.append_copy(format.child("w:rPr"));
        fillRun(run, text);
    }
    if (span.simple) {
        parent.remove_child(span.simple);
        return;
    }
    pugi::xml_node n = span.begin;
    while (n) {
        // Taken before the removal, which destroys n. Everything between begin and end goes,
        // bookmarks and other non-run elements included.
        pugi::xml_node next = n.next_sibling();
        const bool last = n == span.end;
        parent.remove_child(n);
        if (last)
            break;
        n = next;
    }
}

void DocxText::setBlockText(pugi::xml_node container, const QString& text)
{
    pugi::xml_node firstParagraph = container.child("w:p");
    pugi::xml_node paragraphFormat = firstParagraph ? firstParagraph.child("w:pPr") : pugi::xml_node();
    // The parent test passes over the w:rPr inside w:pPr, which formats the paragraph mark and not
    // the text.
    pugi::xml_node runFormat = firstParagraph ? firstParagraph.find_node([](pugi::xml_node n) { return docxNamed(n, "w:rPr") && docxNamed(n.parent(), "w:r"); })
                                              : pugi::xml_node();
    // Holds copies in a document of their own, because the originals are removed below before
    // their format is used.
    pugi::xml_document keep;
    if (paragraphFormat)
        keep.append_copy(paragraphFormat);
    if (runFormat)
        keep.append_copy(runFormat);
    // The nodes are collected first, as removing a child while iterating over the siblings would
    // invalidate the iteration. w:tcPr stays, so a cell keeps its own properties ahead of the new
    // paragraphs.
    std::vector<pugi::xml_node> remove;
    for (pugi::xml_node child : container.children())
        if (!docxNamed(child, "w:tcPr"))
            remove.push_back(child);
    for (pugi::xml_node child : remove)
        container.remove_child(child);
    QString normal = text;
    normal.replace(QLatin1String("\r\n"), QLatin1String("\r")).replace(QLatin1Char('\n'), QLatin1Char('\r'));
    // "a\r\nb\nc" gives three paragraphs. An empty text splits into one empty line and so one
    // empty paragraph, which a table cell needs to be valid.
    const QStringList lines = normal.split(QLatin1Char('\r'));
    for (const QString& line : lines) {
        pugi::xml_node p = container.append_child("w:p");
        if (keep.child("w:pPr"))
            p.append_copy(keep.child("w:pPr"));
        if (line.isEmpty())
            continue;
        pugi::xml_node r = p.append_child("w:r");
        if (keep.child("w:rPr"))
            r.append_copy(keep.child("w:rPr"));
        fillRun(r, line);
    }
}

}  // namespace office
