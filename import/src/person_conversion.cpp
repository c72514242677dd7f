/*
 * Copies one source person into a table of the current list layout. The constructor looks up the
 * source fields once, for the kind. target keeps one Target of field pointers for each destination
 * table, so repeated copies into the same table skip the name lookups. CopySpisRecord appends,
 * fills the common fields, branches to fillDos or fillWin, and posts; any error cancels the
 * append, so no half-filled record stays. DosAddressText rebuilds a DOS address into ten items,
 * with the region name replaced by its code.
 */
#include "person_conversion.h"

#include "dbe/table.h"
#include "person_texts.h"
#include "text_procedures.h"

namespace dkimp {

namespace {

// Names longer than 40 characters are cut to 40 before they are looked up in countries or regions.
constexpr size_t kNameItemWidth = 40;  // a country or region name as it is searched for
// DosAddressText never returns more than 120 characters.
constexpr size_t kAddressWidth = 120;

// The date of a field when it is set: an empty date and the zero date are not copied.
bool dateSet(const dbe::Field& f) { return f.asDate().serial() != 0; }

}  // namespace

struct PersonConversion::Target {
    dbe::Table& table;
    dbe::Field *nom, *fam, *name, *otc, *dkod, *dnom, *daterog, *jobstatus, *status, *strcode, *adres, *innfl,
        *gni, *doljn, *datadoljn, *tabnmb, *issprav, *iskart, *incl;
    // INCL is looked up with findField and may be null, which CopySpisRecord checks. Every other
    // field is taken with field().
    explicit Target(dbe::Table& t)
        : table(t), nom(&t.field("NOM")), fam(&t.field("FAM")), name(&t.field("NAME")), otc(&t.field("OTC")),
          dkod(&t.field("DKOD")), dnom(&t.field("DNOM")), daterog(&t.field("DATEROG")),
          jobstatus(&t.field("JOBSTATUS")), status(&t.field("STATUS")), strcode(&t.field("STRCODE")),
          adres(&t.field("ADRES")), innfl(&t.field("INNFL")), gni(&t.field("GNI")), doljn(&t.field("DOLJN")),
          datadoljn(&t.field("DATADOLJN")), tabnmb(&t.field("TABNMB")), issprav(&t.field("ISSPRAV")),
          iskart(&t.field("ISKART")), incl(t.findField("INCL")) {}
};

PersonConversion::PersonConversion(uint8_t kind, dbe::Table& source, const DosBooks& books,
                                   dk::HomeCountrySource& home)
    : kind_(kind), books_(books), home_(home) {
    auto f = [&source](const char* name) { return &source.field(name); };
    src_.fam = f("FAM");
    src_.name = f("NAME");
    src_.otc = f("OTC");
    src_.daterog = f("DATEROG");
    src_.status = f("STATUS");
    src_.adres = f("ADRES");
    // Kind 2 reads the DOS fields. The kind 3 pointers stay null for it, and the DOS-only pointers
    // stay null for kind 3.
    if (kind_ == 2) {
        src_.nom = f("Nom");
        src_.dok = f("DOK");
        src_.inn = f("Inn");
        src_.mesto = f("MESTO");
        src_.nomDok = f("NomDok");
    } else {
        src_.nom = f("NOM");
        src_.dkod = f("DKOD");
        src_.dnom = f("DNOM");
        src_.innfl = f("INNFL");
        src_.gni = f("GNI");
        src_.issprav = f("ISSPRAV");
        src_.jobstatus = f("JOBSTATUS");
        src_.strcode = f("STRCODE");
        src_.doljn = f("DOLJN");
        src_.datadoljn = f("DATADOLJN");
        src_.tabnmb = f("TABNMB");
    }
}

PersonConversion::~PersonConversion() = default;

PersonConversion::Target& PersonConversion::target(dbe::Table& dest) {
    // The first use for a table inserts an empty entry, which is filled here. The Target then
    // lives as long as this object.
    auto& t = targets_[&dest];
    if (!t) t = std::make_unique<Target>(dest);
    return *t;
}

std::string PersonConversion::DocumentCode(const std::string& kindName) const {
    return books_.documents.Find(kindName).value_or(std::string());
}

void PersonConversion::CopySpisRecord(dbe::Table& dest, double nom, bool markIncl) {
    Target& t = target(dest);
    // append comes before the try, so cancel runs only for a record that was actually appended.
    dest.append();
    try {
        t.nom->setAsFloat(nom);
        copy(src_.fam, t.fam);
        copy(src_.name, t.name);
        copy(src_.otc, t.otc);
        // An unset birth date leaves the target field untouched rather than writing the zero date.
        if (dateSet(*src_.daterog)) t.daterog->setAsDate(src_.daterog->asDate());
        if (kind_ == 2)
            fillDos(t);
        else
            fillWin(t);
        // INCL is blanked only when markIncl is set and dest has the field.
        if (markIncl && t.incl) t.incl->setAsString(" ");
        dest.post();
    } catch (...) {
        dest.cancel();
        throw;
    }
}

void PersonConversion::fillDos(Target& t) {
    // The document text yields a kind name, turned into DKOD through kldok (blank when unknown),
    // and the number for DNOM.
    const DosDocument doc = SplitDosDocument(src_.dok->asString());
    t.dkod->setAsString(DocumentCode(doc.kindName));
    t.dnom->setAsString(doc.number);
    t.innfl->setAsString(src_.inn->asString());
    // ISSPRAV is true for any nonzero NomDok.
    t.issprav->setAsBoolean(src_.nomDok->asInteger() != 0);
    t.iskart->setAsBoolean(false);
    t.jobstatus->setAsString(src_.mesto->asString());
    t.status->setAsString(src_.status->asString());

    const std::string address = src_.adres->asString();
    // The values just written decide, as the fields hold them (cut to their width).
    if (t.status->asString() == "1") {
        t.strcode->setAsString("");
    } else {
        std::string country = dk::GetListItem(address, 1);
        if (country.size() > kNameItemWidth) country.resize(kNameItemWidth);
        t.strcode->setAsString(books_.countries.Find(country).value_or("000"));
    }
    // The home-country test uses the code as stored, so for status "1" the blank code is what it
    // gets.
    const bool home = dk::IsHomeCountry(home_, t.strcode->asString());
    t.adres->setAsString(DosAddressText(address, home, books_.regions));
}

void PersonConversion::copy(dbe::Field* from, dbe::Field* to) {
    // Reads into the reused buffer text_, so no new string is made for each field.
    from->asString(text_);
    to->setAsString(text_);
}

void PersonConversion::fillWin(Target& t) {
    copy(src_.dkod, t.dkod);
    copy(src_.dnom, t.dnom);
    copy(src_.innfl, t.innfl);
    copy(src_.gni, t.gni);
    t.issprav->setAsBoolean(src_.issprav->asBoolean());
    t.iskart->setAsBoolean(false);
    copy(src_.jobstatus, t.jobstatus);
    copy(src_.status, t.status);
    copy(src_.strcode, t.strcode);
    copy(src_.adres, t.adres);
    copy(src_.doljn, t.doljn);
    // As with the birth date, an unset DATADOLJN is not copied.
    if (dateSet(*src_.datadoljn)) t.datadoljn->setAsDate(src_.datadoljn->asDate());
    copy(src_.tabnmb, t.tabnmb);
}

std::string DosAddressText(std::string_view dosAddress, bool home, const NameBook& regions) {
    if (!home) {
        // The country item stays empty; the other items as the DOS text has them.
        const size_t comma = dosAddress.find(',');
        // Outside the home country the text is kept from the first comma on, comma included, so
        // item 1 stays empty: "X,A,B" gives ",A,B". Without a comma the whole text is kept.
        std::string_view rest = comma == std::string_view::npos ? dosAddress : dosAddress.substr(comma);
        return std::string(rest.substr(0, kAddressWidth));
    }
    std::string region = dk::GetListItem(dosAddress, 3);
    if (region.size() > kNameItemWidth) region.resize(kNameItemWidth);
    // "Name type": the word after the last blank is the region's type.
    if (const int blank = dk::LastPos(" ", region); blank > 0) region.resize(static_cast<size_t>(blank - 1));
    region = std::string(dk::TrimRightText(region));
    // A region that regions lacks gets the code "00".
    std::string code = regions.Find(region).value_or("00");
    if (code.size() > kNameItemWidth) code.resize(kNameItemWidth);
    // Item 1 is empty, item 2 is copied, item 3 is the region code, and items 4 to 10 follow as in
    // the DOS text: ten items in all.
    std::vector<std::string> items = {"", dk::GetListItem(dosAddress, 2), code};
    for (int n = 4; n <= 10; ++n) items.push_back(dk::GetListItem(dosAddress, n));
    std::string text = dk::JoinList(items);
    // The joined text is cut to the address width, so trailing items may be lost.
    if (text.size() > kAddressWidth) text.resize(kAddressWidth);
    return text;
}

}  // namespace dkimp
