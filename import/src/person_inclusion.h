// The person inclusion run (TfmProcInd.tmStartTimer): one pass over the duplicate rows of
// Spis_D32 (in the order of the window that shows them) that carries out every row marked
// "з" (the imported person replaces the existing person of the row's number, which keeps its
// number) or "д" (the imported person is added under the next free number) in Spisok32, and
// deletes each row it has carried out. Other rows stay where they are, with their marks.
#pragma once

#include "field_copies.h"
#include "run_host.h"

namespace dbe {
class Table;
}

namespace dkimp {

class PersonInclusion {
  public:
    // duplicates: Spis_D32, open (by FIOX); list: Spisok32, open on its tag NOMX.
    PersonInclusion(RunHost& host, dbe::Table& duplicates, dbe::Table& list);

    // The whole run. The display updates of the duplicate table are suspended while it runs
    // and resumed however it ends; a row is carried out whole or not at all (an edit or
    // append that an error interrupts is cancelled, and the error passes on). A stop takes
    // effect between rows. The duplicate table is left on its first row.
    void Run();

  private:
    bool carryOut();

    RunHost& host_;
    dbe::Table& duplicates_;
    dbe::Table& list_;
    FieldCopies copies_;  // the fields written, found once per run
};

}  // namespace dkimp
