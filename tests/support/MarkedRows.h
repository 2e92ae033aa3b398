// The rows a grid shows marked, 0-based and in order (its bookmarks are 1-based positions).
#pragma once

#include "platform/widgets/SSDBGridControl.h"
#include "platform/widgets/SSDBGridWidget.h"
#include <QList>
#include <algorithm>

namespace testsupport {

inline QList<int> MarkedRows(SSDBGridWidget* grid)
{
    QList<int> rows;
    if (grid)
        for (const rt::Variant& bookmark : grid->control().SelBookmarks().items())
            rows << int(bookmark.toLong()) - 1;
    std::sort(rows.begin(), rows.end());
    return rows;
}

}  // namespace testsupport
