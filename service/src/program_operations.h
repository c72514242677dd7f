// The structure operations of the jobs bound to the data module's procedures: the tags from
// the index list (DropIndexes, CreateIndexes) and PackTable, with the job's host letting
// the window repaint between tags and before each pack.
#pragma once

#include <functional>

#include "job_host.h"
#include "table_operations.h"

namespace dksvc {

// beep: the exclamation sound of a failed pack. host must outlive the operations.
TableOperations ProgramTableOperations(JobHost& host, std::function<void()> beep);

}  // namespace dksvc
