// One of the pivot control's field collections: all fields (in the order they were added) or the
// fields of one area (in the order of their positions). Items by index from 0 or by name without
// case; a missing one raises 9 "Subscript out of range".
#pragma once

#include <QString>
#include <functional>
#include <vector>

class DCubeField;

class DCubeFields {
public:
    struct Source {
        std::function<std::vector<DCubeField*>()> list;
        std::function<DCubeField&(const QString&, const QString&, int)> add;  // all fields only
        std::function<void()> removeAll;
    };
    explicit DCubeFields(Source source) : source_(std::move(source)) {}

    int Count() const;
    DCubeField& Item(int index) const;
    DCubeField& Item(const QString& name) const;
    DCubeField* Find(const QString& name) const;
    // Adds a field to the end of its area; in an area collection the orientation is the area's.
    DCubeField& Add(const QString& name, const QString& caption, int orientation);
    // Removes every field of the collection from the control.
    void DeleteAll();

private:
    Source source_;
};
