// The enquiry e-mail reader of the mail store's command object: any body gives a name, address and one
// answer per label without failing; every answer found is a piece of the body, and the name and
// address are trimmed of blanks and control characters. Input: the labels on the first line
// (";"-separated), the body after it (UTF-8, cut at 64 KiB).
#include "contacts/records/IntOutlook.h"
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size < 65536 ? size : 65536));
    const qsizetype nl = text.indexOf(QLatin1Char('\n'));
    const QStringList labels = (nl < 0 ? text : text.left(nl)).split(QLatin1Char(';'));
    const QString body = nl < 0 ? QString() : text.mid(nl + 1);
    const Clientbook::IntOutlook::Enquiry q = Clientbook::IntOutlook::ReadEnquiry(body, labels);
    if (q.Answers.size() != labels.size())
        abort();  // one answer per label
    for (const QString& a : q.Answers)
        if (!a.isNull() && !body.contains(a))
            abort();  // an answer is a piece of the body
    if (Clientbook::IntOutlook::TrimControl(q.Name) != q.Name || Clientbook::IntOutlook::TrimControl(q.Address) != q.Address)
        abort();
    const QString cut = Clientbook::IntOutlook::CutText(body, 50);
    if (cut.size() > 50 || (!cut.isEmpty() && cut.back().isHighSurrogate()))
        abort();  // never half a character
    return 0;
}
