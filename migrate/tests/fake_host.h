// A window stand-in for the conversions and the run: scripted answers, and a record of
// everything the run showed.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "migration_host.h"

namespace migrtest {

struct FakeHost : migr::RunHost {
    struct Question {
        std::string line1, line2, question;
    };
    std::deque<int> answers;  // the next answers; "Нет" when none is left
    std::vector<Question> questions;
    std::vector<std::string> progressTexts;
    std::vector<std::string> notices;
    std::vector<std::string> errors;
    std::vector<std::string> events;  // the order of panel, busy, notice and close
    int gaugeMax = -1;
    int gaugeProgress = -1;
    int messageRounds = 0;
    bool busy = false;
    bool ticked = false;
    bool closed = false;
    std::function<void()> onMessages;  // what happens while messages are handled

    int askQuestion(const std::string& l1, const std::string& l2, const std::string& q) override {
        questions.push_back({l1, l2, q});
        if (answers.empty()) return migr::kAnswerNo;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    void setProgressText(const std::string& t) override { progressTexts.push_back(t); }
    void setGaugeMax(int m) override { gaugeMax = m; }
    void setGaugeProgress(int p) override { gaugeProgress = p; }
    void processMessages() override {
        ++messageRounds;
        if (onMessages) onMessages();
    }
    void disableExecute() override { events.push_back("disable"); }
    void showProgressPanel(bool shown) override { events.push_back(shown ? "panel" : "nopanel"); }
    void setBusy(bool b) override {
        busy = b;
        events.push_back(b ? "busy" : "idle");
    }
    bool deleteEarlierFiles() const override { return ticked; }
    bool showNotice(const std::string& l1, const std::string& l2) override {
        notices.push_back(l1 + "|" + l2);
        events.push_back("notice");
        return true;
    }
    void showError(const std::exception& e) override {
        errors.push_back(e.what());
        events.push_back("error");
    }
    void closeWindow() override {
        closed = true;
        events.push_back("close");
    }
};

}  // namespace migrtest
