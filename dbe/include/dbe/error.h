// The engine's one exception family. Every failure of the engine is a dbe::Error carrying a
// 16-bit engine error code (the classic dBase engine numbering where the programs depend on it),
// the error-code text, and up to four context texts (table path, field name and the like).
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace dbe {

// Codes the programs and callers rely on. Values follow the numbering of the engine the
// programs were written for (category byte, then error byte).
namespace code {
inline constexpr uint16_t Ok = 0;
inline constexpr uint16_t SysFileIo = 0x2102;         // operating-system file error
inline constexpr uint16_t NoConfigFile = 0x2104;      // 8452
inline constexpr uint16_t RecordNotFound = 0x2206;
inline constexpr uint16_t NoCurrentRecord = 0x2205;
inline constexpr uint16_t ObjectNotFound = 0x2208;     // e.g. a missing index tag
inline constexpr uint16_t HeaderCorrupt = 0x2301;
inline constexpr uint16_t FileCorrupt = 0x2302;
inline constexpr uint16_t IndexCorrupt = 0x2305;
inline constexpr uint16_t ReadError = 0x2401;
inline constexpr uint16_t WriteError = 0x2402;
inline constexpr uint16_t DirNoAccess = 0x2403;
inline constexpr uint16_t FileNoAccess = 0x2405;
inline constexpr uint16_t OutOfMemory = 0x2501;
inline constexpr uint16_t NoDiskSpace = 0x2503;
inline constexpr uint16_t DbLimit = 0x2511;            // 9489
inline constexpr uint16_t MaxValue = 0x2603;           // value does not fit its field
inline constexpr uint16_t OutOfRange = 0x2701;
inline constexpr uint16_t InvalidParam = 0x2702;       // 9986
inline constexpr uint16_t InvalidFileName = 0x2703;
inline constexpr uint16_t InvalidHandle = 0x2706;      // 9990
inline constexpr uint16_t UnknownTableType = 0x2707;   // 9991
inline constexpr uint16_t InvalidFieldName = 0x2711;
inline constexpr uint16_t NoSuchIndex = 0x270D;
inline constexpr uint16_t IndexExists = 0x2710;
inline constexpr uint16_t InvalidIndexExpr = 0x2716;
inline constexpr uint16_t UnknownDatabase = 0x271E;    // 10014
inline constexpr uint16_t NoSuchTable = 0x2728;        // 10024
inline constexpr uint16_t InvalidConversion = 0x2730;  // text that is no number or date
inline constexpr uint16_t FieldListMismatch = 0x2731;  // fixed field list does not match the file
inline constexpr uint16_t NotInEditMode = 0x2732;
inline constexpr uint16_t ReadOnlyTable = 0x2733;
inline constexpr uint16_t TransactionActive = 0x2734;
inline constexpr uint16_t NoTransaction = 0x2735;
inline constexpr uint16_t RecordLocked = 0x2801;       // 10241: another program edits it
inline constexpr uint16_t TableLocked = 0x2805;        // file locked by another user
inline constexpr uint16_t NeedExclusiveAccess = 0x280D;  // 10253
inline constexpr uint16_t SqlSyntax = 0x2E01;
inline constexpr uint16_t NotSupported = 0x3001;       // 12289
inline constexpr uint16_t InvalidDbSpec = 0x3101;      // 12545
inline constexpr uint16_t TableNotOpen = 0x2736;
inline constexpr uint16_t TableIsOpen = 0x2737;
}  // namespace code

// The text the engine gives for a code ("Table does not exist." and so on); a generic text
// naming the number for a code it does not know.
std::string errorText(uint16_t code);

class Error : public std::runtime_error {
public:
    using Context = std::array<std::string, 4>;

    // message empty: built from the code text and the non-empty context texts.
    Error(uint16_t code, Context context = {}, std::string message = {});

    uint16_t code() const noexcept { return code_; }
    const std::string& codeText() const noexcept { return codeText_; }
    const Context& context() const noexcept { return context_; }

private:
    uint16_t code_;
    std::string codeText_;
    Context context_;
};

// The engine's record of its last error, in the short form: the code, its text and the four
// context texts, each at most 127 characters. Set whenever an Error is constructed.
struct ErrorInfo {
    uint16_t code = 0;
    std::string codeText;
    Error::Context context;
};
ErrorInfo lastErrorInfo();
void clearLastErrorInfo();

}  // namespace dbe
