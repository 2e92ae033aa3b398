// The view review of a current configuration run: every registered view is opened once and the
// fields it delivers that the dictionary knows become its field list. A view that fails is reported
// to the engine's error collection and the review goes on with the next one.
#pragma once

#include <QString>

class ConfigureRun;

class ViewReviewPass {
public:
    static void Run(ConfigureRun& run);
    // The columns the view delivers that ZuRez_Fields holds, in the view's order, comma-separated.
    static QString DictionaryFieldsOf(const QString& view);
};
