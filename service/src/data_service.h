// The data service: reindexing, packing or emptying a fixed group of tables of the served
// database, one mode per run, with the table's name in the step text and a gauge.
#pragma once

#include <string>
#include <vector>

#include "job_host.h"
#include "table_operations.h"

namespace dksvc {

enum class ServiceOperation { Reindex, Pack, Empty };

// Modes 0-3 reindex, 4-7 pack (full, working, KLADR, reference groups), 10 and 11 empty.
bool IsDataServiceMode(int mode);
ServiceOperation OperationOfMode(int mode);
// The window's caption of the mode (Windows-1251); dbe::Error InvalidParam for another mode.
std::string DataServiceCaption(int mode);
// Alias and table name alternately, alias first, in processing order, the names as the
// program writes them; dbe::Error InvalidParam for another mode.
std::vector<std::string> DataServiceTables(int mode);
// The gauge maximum of a run over pairs tables: twice the count when reindexing.
int DataServiceGaugeMaximum(int mode, int pairs);

class DataService {
  public:
    DataService(JobHost& host, TableOperations operations);
    // Runs the mode's operation over the pairs of the list, in order. Reindexing reads the
    // current index list (dk::BuildIndexList). Emptying first opens every table of the
    // list exclusively once, so that a table in use stops the run before anything is
    // emptied; mode 10 then clears ISSPRAV and ISKART of every SPISOK32 record. An error
    // ends the run at the table where it occurs.
    void ProcessTables(int mode, const std::vector<std::string>& list);

  private:
    void checkFreeForEmptying(const std::vector<std::string>& list);
    void clearListFlags();

    JobHost& host_;
    TableOperations ops_;
};

}  // namespace dksvc
