// Answers for tests in place of windows. Constructing one installs it, destroying it removes it
// (and restores the one installed before, so they nest). While installed, message boxes, the
// save-file dialog and the colour chooser hook take queued answers and record what they were asked.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace fw {

class TestResponder {
public:
    struct Message {
        std::string text; // Windows-1252, as passed
        unsigned type = 0;
    };
    struct SaveFileRequest {
        std::string defaultExt;
        std::string initialName;
        std::string initialFolder;
        std::string filter;
        bool promptOverwrite = false;
        bool hideReadOnly = false;
    };

    TestResponder();
    ~TestResponder();
    TestResponder(const TestResponder&) = delete;
    TestResponder& operator=(const TestResponder&) = delete;

    // The installed responder, or null.
    static TestResponder* Current();

    void QueueMessageBoxAnswer(int code);
    // A path (Windows-1252) chooses that file; nullopt cancels the dialog.
    void QueueSaveFileAnswer(std::optional<std::string> path);
    // A colour index chooses it; nullopt cancels the chooser.
    void QueueColourAnswer(std::optional<int> colour);

    const std::vector<Message>& Messages() const { return m_messages; }
    const std::vector<SaveFileRequest>& SaveFileRequests() const { return m_saveRequests; }
    const std::vector<int>& ColourRequests() const { return m_colourRequests; }
    void ClearRecords();

    // Called by the framework (and by a host's colour chooser) in place of showing a window.
    int AnswerMessageBox(const std::string& text, unsigned type);
    std::optional<std::string> AnswerSaveFile(const SaveFileRequest& request);
    // With no queued answer the chooser keeps the initial colour.
    std::optional<int> AnswerColour(int initialColour);

private:
    TestResponder* m_previous = nullptr;
    std::deque<int> m_messageAnswers;
    std::deque<std::optional<std::string>> m_saveAnswers;
    std::deque<std::optional<int>> m_colourAnswers;
    std::vector<Message> m_messages;
    std::vector<SaveFileRequest> m_saveRequests;
    std::vector<int> m_colourRequests;
};

} // namespace fw
