/*
 * Implements the mode table of the header. Each public check first classifies its text as blank,
 * malformed or good. It then goes through finish, which takes the result from CheckResultFor,
 * turns it into a colour and hands that to the painter when one is given.
 */
#include "person_checks.h"

#include "text_procedures.h"

namespace dk {
namespace {

CheckResult finish(CheckMode mode, ValueState state, const CaptionPainter& paint,
                   CaptionColor valid, CaptionColor invalid) {
    const CheckResult r = CheckResultFor(mode, state);
    // With an empty painter nothing is painted, but the result is still returned.
    if (paint) paint(CheckColor(r, valid, invalid));
    return r;
}

}  // namespace

CheckResult CheckResultFor(CheckMode mode, ValueState state) {
    // A good value is valid under every mode.
    if (state == ValueState::Good) return CheckResult::Valid;
    if (mode == kCheckRequired) return CheckResult::Error;
    if (mode == kCheckExpected) return CheckResult::Warning;
    // Mode 2 and every higher value arrive here: a blank value is valid and a malformed one a
    // warning. For example, mode 5 with a blank value gives Valid.
    return state == ValueState::Blank ? CheckResult::Valid : CheckResult::Warning;
}

CaptionColor CheckColor(CheckResult result, CaptionColor valid, CaptionColor invalid) {
    return result == CheckResult::Valid ? valid : invalid;
}

CheckResult CheckNameText(std::string_view value, CheckMode mode, const CaptionPainter& paint,
                          CaptionColor valid, CaptionColor invalid) {
    // Blankness is tested first, so a value of blanks only never reaches CheckCyrText, which would
    // call it malformed.
    const ValueState s = IsBlank(value)               ? ValueState::Blank
                         : CheckCyrText(value, " .-") ? ValueState::Good
                                                      : ValueState::Malformed;
    return finish(mode, s, paint, valid, invalid);
}

CheckResult CheckDateText(std::string_view value, CheckMode mode, dbe::Date latest,
                          const CaptionPainter& paint) {
    ValueState s = ValueState::Malformed;
    // The mask test catches an untouched date field such as "  .  .    ", which would otherwise
    // count as malformed.
    if (IsBlank(value) || IsBlankMask(value, ' ', '.', 2))
        s = ValueState::Blank;
    else if (IsValidDate(value, latest))
        s = ValueState::Good;
    // Date captions take no caller colours and always paint black or red.
    return finish(mode, s, paint, kColorBlack, kColorRed);
}

CheckResult CheckDigitText(std::string_view value, int length, char lo, char hi, CheckMode mode,
                           const CaptionPainter& paint, CaptionColor valid, CaptionColor invalid) {
    // Blankness is tested first, so a blank value is never judged against length and range.
    const ValueState s = IsBlank(value)                          ? ValueState::Blank
                         : CheckCharRange(value, length, lo, hi) ? ValueState::Good
                                                                 : ValueState::Malformed;
    return finish(mode, s, paint, valid, invalid);
}

}  // namespace dk
