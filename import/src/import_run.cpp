#include "import_run.h"

#include <cmath>
#include <optional>
#include <stdexcept>

#include "data_module.h"
#include "dbe/cp1251.h"
#include "dbe/date.h"
#include "dos_books.h"
#include "engine_fields.h"
#include "numbering.h"
#include "person_conversion.h"
#include "person_texts.h"
#include "source_lines.h"
#include "statement_conversion.h"
#include "table_dictionary.h"
#include "text_procedures.h"
#include "working_tables.h"

namespace dkimp {

namespace {

// A fixed field list: the fields of the dictionary's table, or the named ones of it.
void declareFields(dbe::Table& t, const char* dictionaryTable, std::initializer_list<const char*> only = {}) {
    for (const dbe::FieldDef& f : dk::EngineFieldDefs(*dk::FindTableDef(dictionaryTable))) {
        bool wanted = only.size() == 0;
        for (const char* n : only) wanted = wanted || f.name == n;
        if (wanted) t.addField(f.name, dbe::valueTypeOf(f.type));
    }
}

void setTable(dbe::Table& t, const char* database, const char* name, const char* index, bool readOnly) {
    t.setDatabaseName(database);
    t.setTableName(name);
    t.setIndexName(index);
    t.setReadOnly(readOnly);
}

// A number as a key value text ("12", "-3", "2.5").
std::string numberText(double v) {
    if (v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

// The range of one number on a table's tag over NOM.
void rangeOnNumber(dbe::Table& t, double nom) {
    const std::string v = numberText(nom);
    t.setRange({v}, {v});
}

void cancelRange(dbe::Table& t) {
    if (t.active() && t.rangeActive()) t.cancelRange();
}

}  // namespace

// COUNTRYREZ read once: the settings table stays open for the run.
class ImportRun::CachedHomeCountry : public dk::HomeCountrySource {
  public:
    explicit CachedHomeCountry(dk::HomeCountrySource& source) : source_(source) {}
    std::string HomeCountryCode() override {
        if (!read_) {
            code_ = source_.HomeCountryCode();
            read_ = true;
        }
        return code_;
    }

  private:
    dk::HomeCountrySource& source_;
    std::string code_;
    bool read_ = false;
};

ImportRun::ImportRun(RunHost& host, dk::TdmGORN& dm, ImportFlags& flags)
    : host_(host), dm_(dm), flags_(flags), gauge_(host) {
    setTable(tbSpisDos, "", "SPISOK", "", true);
    setTable(tbDosDoc, "", "kldok", "", true);
    setTable(tbDosCountry, "", "k0str", "", true);
    setTable(tbDosReg, "", "k1Reg", "", true);
    // The run never writes to the source: earlier data on a medium that cannot be written opens.
    setTable(tbSvedI, "", "SvBase32", "NOMX", true);
    setTable(tbSpisDbl, "DK_S", "Spis_D32", "FIOX", false);
    declareFields(tbSpisDbl, "SPIS_D32");
    setTable(tbSvedDbl, "DK_S", "Svb_32", "FIOX", false);
    declareFields(tbSvedDbl, "SVB_32");
    // Both are emptied: held for the run, so that neither is emptied while the other is in use
    // elsewhere (another program's duplicate window).
    tbSpisDbl.setExclusive(true);
    tbSvedDbl.setExclusive(true);
    setTable(tbSpisNomG, "DK_B", "Spisok32", "NOMX", false);
    declareFields(tbSpisNomG, "SPISOK32", {"NOM"});
    setTable(numbers_, "DK_B", "Svbase32", "IDDOKX", false);
    declareFields(numbers_, "SVBASE32", {"IDDOK"});
    setTable(keys_, "DK_B", "Svbase32", "IDX", false);
    declareFields(keys_, "SVBASE32", {"ID"});
}

ImportRun::~ImportRun() {
    if (open_) release();  // opened, and the run never came (a stop before it started)
}

void ImportRun::Open(const ImportSource& source, bool emptyWorkingTables) {
    if (open_) throw std::logic_error("ImportRun::Open: already open");
    source_ = source;
    // Noted before anything can fail, so that an early error leaves the table as it was.
    upiWasOpen_ = dm_.tbUPI.active();
    open_ = true;
    try {
        openSources();
        // The run empties both: each is held from here on, and known writable, before anything
        // is emptied.
        for (dbe::Table* t : {&tbSvedDbl, &tbSpisDbl}) {
            t->open();
            t->checkWritable();
        }
        if (!upiWasOpen_) dm_.tbUPI.open();
        if (emptyWorkingTables) EmptyWorkingTables(dm_);
        openTargets();
    } catch (...) {
        release();
        throw;
    }
}

void ImportRun::Run(const ImportSource& source) {
    Open(source);
    Run();
}

void ImportRun::Run() {
    if (!open_) throw std::logic_error("ImportRun::Run: not open");
    try {
        tbSvedDbl.emptyTable();
        tbSpisDbl.emptyTable();
        gauge_.setMaximum(static_cast<int>(tbSpisDos.recordCount()));
        tbSpisDos.first();
        walk();
        if (host_.stopRequested()) {
            host_.warning(dbe::cp1251::fromUtf8("Процесс импорта остановлен пользователем"),
                          dbe::cp1251::fromUtf8("Cписок импортирован не полностью"));
        } else {
            gauge_.finish();
            host_.runCompleted();
        }
    } catch (...) {
        release();
        throw;
    }
    release();
}

// Every table the run reads, opened, and the reference and line tables read whole.
void ImportRun::openSources() {
    const bool dos = source_.kind == kDosImport;
    // DOS programs often leave the code-page byte of their tables at 0: the text is 866 all
    // the same. The reference tables of IMP and Win 3.2 data keep the engine's rule.
    const std::optional<dbe::CodePage> sourceText = dos ? std::optional(dbe::CodePage::Dos866) : std::nullopt;
    tbSpisDos.setDatabaseName(source_.sourceDir);
    tbSpisDos.setNoDriverCodePage(sourceText);
    if (dos) {
        for (dbe::Table* t : {&tbDosDoc, &tbDosCountry, &tbDosReg}) {
            t->setDatabaseName(source_.sprDir);
            t->open();
        }
        tbSpisDos.setTableName("SPISOK");
        dm_.tbDosNewHome.setTableName("Object");
        dm_.tbDosDoxod.setTableName("Doxod");
        dm_.tbDosVicet.setTableName("Vicet");
    } else {
        tbSpisDos.setTableName("SPISOK32");
        dm_.tbDosNewHome.setTableName("NH22");
        dm_.tbDosDoxod.setTableName("Doxod22");
        dm_.tbDosVicet.setTableName("Vicet22");
        tbSvedI.setDatabaseName(source_.sourceDir);
        tbSvedI.open();
    }
    books_ = std::make_unique<DosBooks>();
    if (dos) {
        books_->documents.Load(tbDosDoc, "D_Middle", "D_Code");
        books_->countries.Load(tbDosCountry, "NAME", "KOD");
        books_->regions.Load(tbDosReg, "NAME", "KodReg");
    }
    for (dbe::Table* t : {&dm_.tbDosDoxod, &dm_.tbDosVicet, &dm_.tbDosNewHome}) {
        t->setDatabaseName(source_.sourceDir);
        t->setNoDriverCodePage(sourceText);  // kept for the statement inclusion run
        t->open();
    }
    // Each source line table is read once for the whole run.
    lines_ = std::make_unique<SourceLines>();
    lines_->Load(source_.kind, dm_.tbDosDoxod, dm_.tbDosVicet, dm_.tbDosNewHome);
    tbSpisDos.open();
}

// The working tables the run writes, each known writable, and the cursors it numbers with.
void ImportRun::openTargets() {
    for (dbe::Table* t : {&dm_.tbSved, &dm_.tbDoxod, &dm_.tbVicet, &dm_.tbNewHome, &dm_.tbSpisok}) {
        t->open();
        t->checkWritable();
    }
    for (dbe::Table* t : {&numbers_, &keys_, &tbSpisNomG}) t->open();
    home_ = std::make_unique<CachedHomeCountry>(dm_.homeCountry);
    persons_ = std::make_unique<PersonConversion>(source_.kind, tbSpisDos, *books_, *home_);
    statements_ = std::make_unique<StatementConversion>(
        source_.kind, source_.kind == kDosImport ? tbSpisDos : tbSvedI, *lines_,
        LineTables{dm_.tbDoxod, dm_.tbVicet, dm_.tbNewHome}, dm_.dbGorn);
}

void ImportRun::walk() {
    const PersonConversion::Source& src = persons_->source();
    dbe::Table& list = dm_.tbSpisok;
    dbe::Field& candidateNom = list.field("NOM");
    std::vector<std::string> key(4);
    while (!tbSpisDos.eof() && !host_.stopRequested()) {
        // The persons of the list with the same names, ignoring letter case, and the same
        // birth date (or none, when the source person has none).
        key[0] = dbe::cp1251::upper(src.fam->asString());
        key[1] = dbe::cp1251::upper(src.name->asString());
        key[2] = dbe::cp1251::upper(src.otc->asString());
        const dbe::Date born = src.daterog->asDate();
        key[3] = born.serial() != 0 ? born.toDbf() : std::string();
        list.setRange(key, key);
        bool found = false;
        if (!list.isEmpty()) {
            for (list.first(); !list.eof(); list.next()) {
                if (!identical()) continue;
                found = true;
                const double n = candidateNom.asFloat();
                flags_.spisDblFound = true;
                persons_->CopySpisRecord(tbSpisDbl, n, true);
                handleStatements(n);
            }
        }
        list.cancelRange();
        if (!found) AddNewPerson();
        host_.processMessages();
        gauge_.step();
        tbSpisDos.next();
    }
}

bool ImportRun::identical() {
    const PersonConversion::Source& src = persons_->source();
    dbe::Table& list = dm_.tbSpisok;
    auto same = [&list](const char* field, const std::string& value) { return list.field(field).asString() == value; };
    if (source_.kind == kDosImport) {
        const DosDocument doc = SplitDosDocument(src.dok->asString());
        return same("DKOD", persons_->DocumentCode(doc.kindName)) && same("DNOM", doc.number) &&
               same("INNFL", src.inn->asString()) && same("JOBSTATUS", src.mesto->asString()) &&
               same("STATUS", src.status->asString());
    }
    return same("DKOD", src.dkod->asString()) && same("DNOM", src.dnom->asString()) &&
           same("INNFL", src.innfl->asString()) && same("JOBSTATUS", src.jobstatus->asString()) &&
           same("STATUS", src.status->asString()) && same("TABNMB", src.tabnmb->asString());
}

void ImportRun::handleStatements(double nom) {
    const PersonConversion::Source& src = persons_->source();
    dbe::Table& existing = dm_.tbSved;
    dbe::Field& existingNumber = existing.field("IDDOK");
    if (source_.kind == kDosImport) {
        if (src.nomDok->asInteger() == 0) return;
        rangeOnNumber(existing, nom);
        if (existing.isEmpty()) {
            existing.cancelRange();
            addStatement(nom);
            return;
        }
        flags_.svedDblFound = true;
        for (existing.first(); !existing.eof(); existing.next())
            statements_->CopySvedRecord(tbSvedDbl, nom, existingNumber.asString(), {});
        existing.cancelRange();
        return;
    }
    rangeOnNumber(tbSvedI, src.nom->asFloat());
    if (tbSvedI.isEmpty()) {
        tbSvedI.cancelRange();
        return;
    }
    rangeOnNumber(existing, nom);
    if (existing.isEmpty()) {
        existing.cancelRange();
        for (tbSvedI.first(); !tbSvedI.eof(); tbSvedI.next()) addStatement(nom);
    } else {
        flags_.svedDblFound = true;
        for (existing.first(); !existing.eof(); existing.next()) {
            const std::string number = existingNumber.asString();
            for (tbSvedI.first(); !tbSvedI.eof(); tbSvedI.next())
                statements_->CopySvedRecord(tbSvedDbl, nom, number, {});
        }
        existing.cancelRange();
    }
    tbSvedI.cancelRange();
}

// The source's current statement as a new statement of the person: its number first, then
// its key.
void ImportRun::addStatement(double nom) {
    const PersonConversion::Source& src = persons_->source();
    const std::string wished = source_.kind == kDosImport
                                   ? dk::PadLeft(std::to_string(src.nomDok->asInteger()), ' ', kIdDokWidth)
                                   : tbSvedI.field("IDDOK").asString();
    const std::string number = NewIdDok(numbers_, wished);
    const std::string key = NewSvedId(keys_);
    statements_->CopySvedRecord(dm_.tbSved, nom, number, key);
}

void ImportRun::AddNewPerson() {
    const PersonConversion::Source& src = persons_->source();
    const double m = NewPersonNom(tbSpisNomG);
    persons_->CopySpisRecord(dm_.tbSpisok, m, false);
    if (source_.kind == kDosImport) {
        if (src.nomDok->asInteger() != 0) addStatement(m);
        return;
    }
    rangeOnNumber(tbSvedI, src.nom->asFloat());
    for (tbSvedI.first(); !tbSvedI.eof(); tbSvedI.next()) addStatement(m);
    tbSvedI.cancelRange();
}

void ImportRun::release() noexcept {
    auto quietly = [](auto&& f) {
        try {
            f();
        } catch (...) {  // the run's own error, if any, is the one to report
        }
    };
    for (dbe::Table* t : {&dm_.tbSpisok, &dm_.tbSved, &tbSvedI}) quietly([t] { cancelRange(*t); });
    quietly([this] { dm_.tbSpisok.setIndexName("FIOBORN"); });
    quietly([this] { dm_.tbSved.setIndexName("NOMX"); });
    quietly([this] {
        if (!upiWasOpen_) dm_.tbUPI.close();
    });
    statements_.reset();
    persons_.reset();
    for (dbe::Table* t : {&tbSpisDbl, &tbSpisNomG, &dm_.tbSpisok, &tbSpisDos, &dm_.tbDosDoxod, &dm_.tbDosVicet,
                          &dm_.tbDosNewHome, &dm_.tbDoxod, &dm_.tbVicet, &dm_.tbNewHome, &dm_.tbSved, &tbSvedDbl,
                          &tbDosDoc, &tbDosCountry, &tbDosReg, &tbSvedI, &numbers_, &keys_})
        quietly([t] { t->close(); });
    lines_.reset();
    open_ = false;
}

}  // namespace dkimp
