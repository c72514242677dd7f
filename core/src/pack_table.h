// Packing one table of the data module: the table is reopened exclusively, packed by the
// engine with its index tags regenerated, and put back as it was. A failed pack raises an
// exception of the EPackError family whose message carries the engine's result and texts.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace dbe {
class Table;
}

namespace dk {

class EPackError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
#define DK_PACK_ERROR(name) \
    class name : public EPackError { \
      public: \
        using EPackError::EPackError; \
    }
DK_PACK_ERROR(EPack_NoConfigFile);     // 0x2104
DK_PACK_ERROR(EPack_DBLimit);          // 0x2511
DK_PACK_ERROR(EPack_InvalidParam);     // 0x2702
DK_PACK_ERROR(EPack_InvalidHndl);      // 0x2706
DK_PACK_ERROR(EPack_UnknownTblType);   // 0x2707
DK_PACK_ERROR(EPack_UnknownDB);        // 0x271E
DK_PACK_ERROR(EPack_NoSuchTable);      // 0x2728
DK_PACK_ERROR(EPack_NeedExclAccess);   // 0x280D
DK_PACK_ERROR(EPack_NotSupported);     // 0x3001
DK_PACK_ERROR(EPack_InvalidDBSpec);    // 0x3101
#undef DK_PACK_ERROR

// What packing needs of the program around it.
class PackHost {
  public:
    virtual ~PackHost() = default;
    // Lets pending window messages run (the caller's progress window repaints).
    virtual void processMessages() = 0;
    // The exclamation beep of a failed pack.
    virtual void beep() = 0;
};

// Nothing for 0. Otherwise the message "Table Pack Error: <result>.  <text>", the text being
// the engine's last error (its code text, two blanks, and each non-empty context text after
// two more blanks) when that error has this code, else the engine's text for the result;
// then the beep and the exception class of the result.
void CheckPackResult(uint16_t result, PackHost& host);

// Packs the table (its database an alias or a connection, its table name set; open or
// closed). On return, also after a failure, the table is open or closed and exclusive or
// shared as it was: when the exclusive reopen or the pack fails, the table is closed, its
// exclusive flag restored and the table reopened if it was open, and then the same error is
// raised (a dbe::Error of the reopen, or the EPackError of the pack with its beep).
void PackTable(dbe::Table& table, PackHost& host);

}  // namespace dk
