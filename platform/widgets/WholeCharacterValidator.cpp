/*
 * Drops the broken characters from an editor's text, moves the cursor to match and accepts
 * whatever remains.
 */
#include "platform/widgets/WholeCharacterValidator.h"
#include "platform/runtime/TextCut.h"
#include <algorithm>

QValidator::State WholeCharacterValidator::validate(QString& input, int& pos) const
{
    const QString whole = rt::TextCut::WholeCharacters(input);
    if (whole.size() != input.size()) {
        // The cursor keeps its place among the characters that stay.
        const qsizetype at = std::clamp<qsizetype>(pos, 0, input.size());
        // With a lone half at index 4 and the cursor at 5, one unit goes before the cursor, which
        // lands at 4.
        const qsizetype removedBefore = at - rt::TextCut::WholeCharacters(input.left(at)).size();
        pos = int(std::clamp<qsizetype>(at - removedBefore, 0, whole.size()));
        input = whole;
    }
    return Acceptable;
}
