// What the conversions and the run need of the window that hosts them. Texts are UTF-8.
#pragma once

#include <exception>
#include <string>

namespace migr {

// Answers of the question dialog: only "Да" counts as consent.
inline constexpr int kAnswerYes = 1;
inline constexpr int kAnswerNo = 2;
// The dialog closed by its close box (the dialog itself gives 2 then, as for "Нет").
inline constexpr int kAnswerClosed = 0;

class ConversionHost {
  public:
    virtual ~ConversionHost() = default;
    // The question dialog without a cancel button; 1 for "Да", 2 for "Нет", 0 when it was closed
    // by its close box.
    virtual int askQuestion(const std::string& line1, const std::string& line2,
                            const std::string& question) = 0;
    virtual void setProgressText(const std::string& text) = 0;
    // The gauge redraws itself at every change, without the message loop.
    virtual void setGaugeMax(int max) = 0;
    virtual void setGaugeProgress(int progress) = 0;
    // Lets pending window messages be handled (a click or a close request may come in).
    virtual void processMessages() = 0;
};

class RunHost : public ConversionHost {
  public:
    virtual void disableExecute() = 0;
    virtual void showProgressPanel(bool shown) = 0;
    virtual void setBusy(bool busy) = 0;
    // The box "Удалять файлы ранней версии" as it is at the moment of the call.
    virtual bool deleteEarlierFiles() const = 0;
    // The notice dialog; true when closed with its button.
    virtual bool showNotice(const std::string& line1, const std::string& line2) = 0;
    // The error that ended a run, in the standard error box.
    virtual void showError(const std::exception& error) = 0;
    // Asks the window to close (which ends the program); the close query still applies.
    virtual void closeWindow() = 0;
};

}  // namespace migr
