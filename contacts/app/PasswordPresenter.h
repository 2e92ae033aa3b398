// What the password window decides when OK is pressed: the two texts must be equal (case counts) and
// not blank.
#pragma once

#include <QString>

namespace Clientbook {

class PasswordPresenter {
public:
    // The message to show and stay open with, or an empty text when the password is taken.
    static QString Check(const QString& first, const QString& second);
};

}  // namespace Clientbook
