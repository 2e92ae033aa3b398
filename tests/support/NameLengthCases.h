// Field names at the edge of a name's length, 64 letters, in Latin, Hindi and Thai, each written
// composed and decomposed (an accent, or a nukta, apart from its letter): every way a name comes in
// (the field and field-map editors, the designer's run, the load from another database) counts them
// composed, so that the 64 letters pass and the 65 are refused for their length, however spelt.
#pragma once

#include <QString>
#include <vector>

namespace nametest {

struct NameLengthCase {
    const char* what;
    QString name;
    bool fits;
};

inline std::vector<NameLengthCase> nameLengthCases()
{
    const QString e = QStringLiteral("\u00E9"), eApart = QStringLiteral("e\u0301");
    const QString ka(QChar(0x0915)), nnna(QChar(0x0929)), nnnaApart = QStringLiteral("\u0928\u093C");
    const QString koKai(QChar(0x0E01)), koKaiSaraI = QStringLiteral("\u0E01\u0E34");
    const auto latin = [](int letters) { return QStringLiteral("F") + QString(letters - 1, QLatin1Char('x')); };
    return {
        {"64 Latin letters, the last composed", latin(63) + e, true},
        {"64 Latin letters, the last decomposed", latin(63) + eApart, true},
        {"65 Latin letters, the last composed", latin(64) + e, false},
        {"65 Latin letters, the last decomposed", latin(64) + eApart, false},
        {"64 Hindi letters, the last composed", ka.repeated(63) + nnna, true},
        {"64 Hindi letters, the last decomposed", ka.repeated(63) + nnnaApart, true},
        {"65 Hindi letters, the last composed", ka.repeated(64) + nnna, false},
        {"65 Hindi letters, the last decomposed", ka.repeated(64) + nnnaApart, false},
        // Thai has no composed form: a vowel sign is a character of its own.
        {"64 Thai letters", koKai.repeated(64), true},
        {"63 Thai letters and a vowel sign", koKai.repeated(62) + koKaiSaraI, true},
        {"65 Thai letters", koKai.repeated(65), false},
        {"64 Thai letters and a vowel sign", koKai.repeated(63) + koKaiSaraI, false},
        {"200 Latin letters", latin(200), false},
    };
}

}  // namespace nametest
