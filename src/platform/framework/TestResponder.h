// Answers for tests in place of windows. Constructing one installs it, destroying it removes it
// (and restores the one installed before, so they nest). While installed, message boxes, the
// save-file dialog and the colour chooser hook take queued answers and record what they were asked.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fw {

class CDialog;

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
    // The command id a popup menu answers with; nullopt (or nothing queued) dismisses it.
    void QueueMenuChoice(std::optional<int> id);
    // Runs on the next modal dialog, once it is shown, inside its run (it may click, type and
    // end the dialog). A modal dialog with no action queued is cancelled at once (IDCANCEL).
    void QueueDialogAction(std::function<void(CDialog&)> action);

    const std::vector<Message>& Messages() const { return m_messages; }
    const std::vector<SaveFileRequest>& SaveFileRequests() const { return m_saveRequests; }
    const std::vector<int>& ColourRequests() const { return m_colourRequests; }
    // Each menu shown: its items in order (command id, text); separators left out.
    using Menu = std::vector<std::pair<int, std::string>>;
    const std::vector<Menu>& Menus() const { return m_menus; }
    // Template ids of the modal dialogs run.
    const std::vector<int>& Dialogs() const { return m_dialogs; }
    // Help pages asked for.
    const std::vector<std::string>& HelpRequests() const { return m_help; }
    void ClearRecords();

    // Called by the framework (and by a host's colour chooser) in place of showing a window.
    int AnswerMessageBox(const std::string& text, unsigned type);
    std::optional<std::string> AnswerSaveFile(const SaveFileRequest& request);
    // With no queued answer the chooser keeps the initial colour.
    std::optional<int> AnswerColour(int initialColour);
    std::optional<int> AnswerMenu(const Menu& menu);
    std::optional<std::function<void(CDialog&)>> TakeDialogAction(int templateId);
    void RecordHelp(const std::string& page) { m_help.push_back(page); }

private:
    TestResponder* m_previous = nullptr;
    std::deque<int> m_messageAnswers;
    std::deque<std::optional<std::string>> m_saveAnswers;
    std::deque<std::optional<int>> m_colourAnswers;
    std::deque<std::optional<int>> m_menuAnswers;
    std::deque<std::function<void(CDialog&)>> m_dialogActions;
    std::vector<Message> m_messages;
    std::vector<SaveFileRequest> m_saveRequests;
    std::vector<int> m_colourRequests;
    std::vector<Menu> m_menus;
    std::vector<int> m_dialogs;
    std::vector<std::string> m_help;
};

} // namespace fw
