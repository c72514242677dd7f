// The structure operations the service jobs run on a closed table object: dropping and
// creating its tags from the index list, and packing it with its tags rebuilt. The program
// binds them to the data module's DropIndexes, CreateIndexes and PackTable; the jobs only
// decide when and on which table.
#pragma once

#include <functional>

namespace dbe {
class Table;
}
namespace dk {
class IndexList;
}

namespace dksvc {

struct TableOperations {
    std::function<void(dbe::Table&, const dk::IndexList&)> dropIndexes;
    std::function<void(dbe::Table&, const dk::IndexList&)> createIndexes;
    std::function<void(dbe::Table&)> pack;
};

}  // namespace dksvc
